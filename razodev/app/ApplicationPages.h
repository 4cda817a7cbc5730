#pragma once
// Registers what the main window is made of beyond the shell: its Convert
// and Edit pages, the DVD offer of the import subsystem and the editing
// windows the conversion lists open. Called once
// before the main window is made, by the program and by the tests that run
// the whole application.
void registerApplicationPages();
