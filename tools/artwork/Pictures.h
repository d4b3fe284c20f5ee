#pragma once

#include <QImage>
#include <QString>
#include <vector>

// One picture of the launcher screen under its resource name.
struct TPicture
{
    QString Name;
    QImage Image;
};

// The background tile (opaque) and the eighteen frame pieces "ID_01".."ID_18".
std::vector<TPicture> FramePictures();
// "ID_TITLE": the bureau's name in Chinese and English.
TPicture TitlePicture();
// "ID_NPC": the mascot.
TPicture MascotPicture();
// "ID_MB1".."ID_MB4": the system-name banner, glowing brighter frame by frame.
std::vector<TPicture> BannerPictures();
// "ID_X01".."ID_Z32": log-in, log-out and sub-system buttons, normal and pressed.
std::vector<TPicture> ButtonPictures();
