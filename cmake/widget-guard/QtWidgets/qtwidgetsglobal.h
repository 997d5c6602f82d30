// Every header of Qt Widgets starts by including this one. Core libraries
// (zandle_core_library) find this file before Qt's, so a widget reaching
// their code, directly or through another header, stops the build here.
#error "a core library includes Qt Widgets: move the window code into the folder's ui library"
