#include "platform/twips.h"

namespace platform {

int twipsToPixels(int twips) {
    // Integer division truncates toward zero; round the magnitude so -100 and 100 mirror each other.
    constexpr int half = TwipsPerPixel / 2;
    return twips >= 0 ? (twips + half) / TwipsPerPixel : -((-twips + half) / TwipsPerPixel);
}

int pixelsToTwips(int pixels) {
    return pixels * TwipsPerPixel;
}

} // namespace platform
