/*
 * Gets a widgets header only through hidden/widgetish.h, not itself; probeThrough returns 2.
 */
#include "hidden/widgetish.h"
int probeThrough() { return 2; }
