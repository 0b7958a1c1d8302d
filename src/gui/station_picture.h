// The small picture in the main window: a board with its chip and a coin.
#pragma once

#include <QPixmap>

QPixmap StationPicture();
