#pragma once

// Window and control placements are kept in twips, as the settings store holds them. The program
// counts 15 twips to a pixel (96 dots per inch), whatever the screen's real density: stored
// placements then mean the same on every machine, and Qt already scales pixels on dense screens.
namespace platform {

inline constexpr int TwipsPerPixel = 15;

// Rounds to the nearest pixel (a twip count never falls exactly halfway).
int twipsToPixels(int twips);
int pixelsToTwips(int pixels);

} // namespace platform
