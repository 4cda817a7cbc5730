#pragma once
// The export windows' look for alerts: a light grey window, dark texts, the
// information icon, skinned buttons (hover buttons of display type 5) in
// place of the alert's own, and a blue strip across the title bar.
//
// The skinned buttons take the places of the alert's buttons in the button
// row, which stay there hidden; a click on one clicks the hidden button, so
// the alert ends as it would have. Applying the theme again first removes
// the skinned buttons and the strip of the earlier application.

class ThemedAlert;

// Window background (221, 221, 221), texts (61, 57, 58), strip (9, 141, 255).
void applyTheDarkTheme(ThemedAlert* alert);
