#pragma once
// The texts of the buttons and banners. The artwork carries none: the
// program draws them over it in the desktop's font, so that they follow the
// font the user chose and the program's translations.
#include <QString>
#include <vector>

struct PictureText {
    double x, y;
    double size;
    bool bold, centred;
    unsigned colour;  // 0xRRGGBB
    const char* text;
};

// The texts of the picture of this base name ("Next", "step1"); none for
// a picture without texts.
const std::vector<PictureText>& PictureTexts(const QString& name);
