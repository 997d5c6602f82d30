/*
 * Declares probeText and pulls in QString only, with no widgets header.
 */
#pragma once
#include <QString>
QString probeText();
