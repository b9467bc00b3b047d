// The generator's built-in screens, compiled at build time from
// assets/appgen/*.screen (see assets/README.md).
#pragma once

#include "common/screens.hpp"

// The opening screen, faded in after the music prompt.
// The role menu: the eight items at column 25 of rows 10-17, markers at
// column 20.
// The closing screen; the credit line goes on its empty row 23.
extern const ScreenImage IntroImage, MenuImage, ThanksImage;

// The nine forms: 1 General, 2-8 the roles of menu items 1-7, 9 Comments.
extern const ScreenImage FormImage1, FormImage2, FormImage3, FormImage4, FormImage5, FormImage6, FormImage7, FormImage8,
    FormImage9;
