// A name the scan does not see: the include is spelled through a macro.
#define PROBE_HEADER <QWidget>
#include PROBE_HEADER
int probeBare() { return 3; }
