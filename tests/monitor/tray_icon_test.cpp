// The icons built in as pixels, and icon 151 as the tray and the StatusNotifierItem side take it
// from the QIcon.
#include <gtest/gtest.h>

#include <QIcon>
#include <QImage>
#include <QPainter>
#include <QPixmap>
#include <QString>

#include "monitor/qt_tray.h"
#include "monitor/tray.h"
#include "resources/icons/icon_pixels.h"

namespace varnel {
namespace {

QImage premultiplied(const IconPicture& picture) {
  return QImage(picture.pixels, picture.size, picture.size, picture.size * 4,
                QImage::Format_RGBA8888)
      .convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

QImage premultiplied(const QPixmap& pixmap) {
  return pixmap.toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

// The window shows icon 128 from these pixels where it once decoded the PNGs, which the About
// box and the desktop still use: the two stay the same pictures.
TEST(BuiltInIconPictures, TheWindowsAreIcon128sPngsAtEachSize) {
  for (const IconPicture& picture : WindowIconPictures) {
    const QImage png(QStringLiteral(":/icons/128/%1.png").arg(picture.size));
    ASSERT_EQ(png.size(), QSize(picture.size, picture.size)) << picture.size;
    EXPECT_EQ(png.convertToFormat(QImage::Format_ARGB32_Premultiplied), premultiplied(picture))
        << picture.size;
  }
}

TEST(TrayIconImage, OffersEverySizeATrayAsksForAtSingleAndDoubleDensity) {
  const QList<QSize> sizes = trayIconImage().availableSizes();
  for (const int size : {16, 22, 24, 32, 48, 44, 64, 96}) {
    EXPECT_TRUE(sizes.contains(QSize(size, size))) << size;
  }
}

TEST(TrayIconImage, EachSizeIsItsOwnPictureNotAnotherScaled) {
  const QIcon icon = trayIconImage();
  for (const IconPicture& picture : TrayIconPictures) {
    const QPixmap pixmap = icon.pixmap(QSize(picture.size, picture.size));
    ASSERT_EQ(pixmap.size(), QSize(picture.size, picture.size));
    EXPECT_EQ(premultiplied(pixmap), premultiplied(picture)) << picture.size;
  }
  // Between two sizes, the larger picture scaled down.
  EXPECT_EQ(icon.pixmap(QSize(20, 20)).size(), QSize(20, 20));
}

TEST(TrayIconImage, DoubleDensityTakesThePictureOfTwiceTheSize) {
  const QIcon icon = trayIconImage();
  const QPixmap pixmap = icon.pixmap(QSize(22, 22), 2.0);
  EXPECT_EQ(pixmap.size(), QSize(44, 44));
  EXPECT_EQ(premultiplied(pixmap), premultiplied(trayPictureFor(44)));

  // The XEmbed tray paints the icon into its window, whose pixels are twice its size here.
  QImage window(48, 48, QImage::Format_ARGB32_Premultiplied);
  window.setDevicePixelRatio(2.0);
  window.fill(Qt::transparent);
  QPainter painter(&window);
  icon.paint(&painter, QRect(0, 0, 24, 24));
  painter.end();
  window.setDevicePixelRatio(1.0);
  EXPECT_EQ(window, premultiplied(trayPictureFor(48)));
}

}  // namespace
}  // namespace varnel
