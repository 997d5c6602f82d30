/*
 * Includes a widgets header directly, by its module path; probeDirect returns 1.
 */
#include <QtWidgets/QPushButton>
int probeDirect() { return 1; }
