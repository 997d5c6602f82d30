/*
 * Includes QWidget directly, by its bare name; probeUi returns 4.
 */
#include <QWidget>
int probeUi() { return 4; }
