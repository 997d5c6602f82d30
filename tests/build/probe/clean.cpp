/*
 * Defines probeText, which returns the fixed text "clean" and includes no widgets header.
 */
#include "clean.h"
QString probeText() { return QStringLiteral("clean"); }
