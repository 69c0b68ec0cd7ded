#pragma once
// Decoding skin image files into 32-bit images, and the picture shown for any that fails.
#include <string>

#include "skinwin/Bitmap32.h"

namespace fab {

// Decodes the file by its extension: jpg and jpeg with libjpeg-turbo; bmp, ico, gif and wmf
// with gdk-pixbuf (wmf through libwmf's loader, the PNG images of icons through its PNG
// loader). Throws std::runtime_error for any other extension, a damaged file or an image too
// large to hold.
void DecodeImageFile(const std::string& path, TBitmap32& out);

// The 100 x 100 fallback picture: a grey question mark on white.
void DrawFallbackPicture(TBitmap32& out);

}
