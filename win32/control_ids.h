#pragma once

// The Win32 windows' classes, controls and menu items under their layout
// names, so that the windows and the test driver that finds them agree.

// Window classes: each window's class is named after its layout class.
#define KAVRO_CLASS_MAIN_WINDOW L"Tglavna"
#define KAVRO_CLASS_ABOUT_WINDOW L"TForm1"
#define KAVRO_CLASS_SCHEME_WINDOW L"Tshemav"

// Main window controls (GetDlgItem on the main window). The hidden lamp
// holders are windows too, never shown.
#define KAVRO_ID_SPEEDBUTTON1 101   // Load, hint "Load UFW"
#define KAVRO_ID_IMAGE4 102         // decorative picture
#define KAVRO_ID_SPEEDBUTTON3 103   // Programm Device, hint "Programm Device"
#define KAVRO_ID_SPEEDBUTTON6 106   // hidden holder: red lamp
#define KAVRO_ID_SPEEDBUTTON7 107   // hidden holder: yellow lamp
#define KAVRO_ID_SPEEDBUTTON8 108   // hidden holder: green lamp
#define KAVRO_ID_SPEEDBUTTON9 109   // programming lamp
#define KAVRO_ID_SPEEDBUTTON10 110  // hidden holder: dark red lamp
#define KAVRO_ID_SPEEDBUTTON11 111  // file-load lamp
#define KAVRO_ID_CGAUGE1 112        // the gauge: answers PBM_GETPOS and PBM_GETRANGE
#define KAVRO_ID_LABEL1 113         // "  Upgrade file STATUS"
#define KAVRO_ID_BITBTN1 114        // Exit

// Main menu items (WM_COMMAND to the main window).
#define KAVRO_ID_MENU_CHECKDEVICE1 201
#define KAVRO_ID_MENU_PROGRAM2 202
#define KAVRO_ID_MENU_VERIFY1 203
#define KAVRO_ID_MENU_SCH1 204
#define KAVRO_ID_MENU_HELP1 205

// About window controls.
#define KAVRO_ID_ABOUT_LABEL1 301
#define KAVRO_ID_ABOUT_LABEL2 302  // "Version : FULL ", with its hint
#define KAVRO_ID_ABOUT_LABEL3 303
#define KAVRO_ID_ABOUT_LABEL4 304
#define KAVRO_ID_ABOUT_LABEL5 305
#define KAVRO_ID_ABOUT_BUTTON1 306  // "Back"

// Scheme window control.
#define KAVRO_ID_SCHEME_IMAGE1 401

// A lamp's state for the test driver, without reading pixels: a lamp
// answers this message with 0 for idle (green) and 1 for busy (red).
#define KAVRO_WM_GETLAMP (WM_APP + 1)
