// The panes' frames at the scale factor the test runs with (QT_SCALE_FACTOR,
// fractional ones included): in a screenshot of the window every edge of both
// panes is whole, with no strip of the window's colour between the frame and
// the text, and a pane's frame changes colour when it takes the focus, as a
// one-line field's does.
#include <QImage>
#include <QPixmap>
#include <QtTest>

#include <optional>
#include <variant>
#include <vector>

#include "tests/ui/window_test_support.h"
#include "ui/text_pane.h"

using namespace plenwick::ui;
using namespace plenwick::ui::testing;

namespace {

// One edge of a pane in device pixels: a walk along it, a little outside
// the pane, each step of which crosses the edge inwards. The corners, which
// some styles round, are left out.
struct Edge {
  const char* name;
  QPoint first;
  QPoint last;
  QPoint inward;
};

std::vector<Edge> EdgesOf(const QRect& place, qreal ratio) {
  const int left = static_cast<int>(place.left() * ratio) - 2;
  const int top = static_cast<int>(place.top() * ratio) - 2;
  const int right = static_cast<int>((place.right() + 1) * ratio) + 1;
  const int bottom = static_cast<int>((place.bottom() + 1) * ratio) + 1;
  const int inset = static_cast<int>(6 * ratio);
  return {{"top", {left + inset, top}, {right - inset, top}, {0, 1}},
          {"bottom", {left + inset, bottom}, {right - inset, bottom}, {0, -1}},
          {"left", {left, top + inset}, {left, bottom - inset}, {1, 0}},
          {"right", {right, top + inset}, {right, bottom - inset}, {-1, 0}}};
}

// Crossing an edge from outside: the first pixel not of the window's colour
// must be the frame's (not the text's background), and no pixel of the
// window's colour may follow it. The frame's colour, or a message.
std::variant<QRgb, QString> Cross(const QImage& image, QPoint at, QPoint inward, QRgb window, QRgb base) {
  std::optional<QRgb> frame;
  for (int i = 0; i < 8; ++i, at += inward) {
    const QRgb pixel = image.pixel(at);
    if (!frame) {
      if (pixel == window) continue;
      if (pixel == base) return QStringLiteral("no frame");
      frame = pixel;
    } else if (pixel == window) {
      return QStringLiteral("the window's colour inside the frame");
    }
  }
  if (!frame) return QStringLiteral("no frame");
  return *frame;
}

}  // namespace

class ScalingTest : public QObject, protected WindowFixture<> {
  Q_OBJECT

  // The colour of each edge's frame (at its middle) with the focus on
  // `focused`; fails the test where an edge is broken.
  std::vector<QRgb> FrameColours(QWidget* pane, QWidget* focused) {
    focused->setFocus();
    if (!QTest::qWaitFor([&] { return focused->hasFocus(); })) return {};
    const QPixmap shot = dlg->grab();
    const QImage image = shot.toImage();
    const QRgb window = dlg->palette().color(QPalette::Window).rgb();
    const QRgb base = pane->palette().color(QPalette::Base).rgb();
    std::vector<QRgb> colours;
    for (const Edge& edge : EdgesOf(pane->geometry(), shot.devicePixelRatio())) {
      const QPoint along = edge.inward.x() == 0 ? QPoint(1, 0) : QPoint(0, 1);
      const QPoint middle = edge.first + along * ((edge.last - edge.first).manhattanLength() / 2);
      for (QPoint at = edge.first; at.x() <= edge.last.x() && at.y() <= edge.last.y(); at += along) {
        const auto crossing = Cross(image, at, edge.inward, window, base);
        if (const auto* fault = std::get_if<QString>(&crossing)) {
          qWarning("%s edge at %d,%d: %s", edge.name, at.x(), at.y(), qPrintable(*fault));
          return {};
        }
        if (at == middle) colours.push_back(std::get<QRgb>(crossing));
      }
    }
    return colours;
  }

 private slots:
  void init() { QVERIFY(OpenWindow()); }
  void cleanup() { CloseWindow(); }

  void paneFramesAreWholeAndShowTheFocus_data() {
    QTest::addColumn<QString>("pane");
    QTest::newRow("template pane, sunken") << "IDC_TEMPLATE";
    QTest::newRow("result pane, plain") << "IDC_RESULT";
  }
  void paneFramesAreWholeAndShowTheFocus() {
    QFETCH(QString, pane);
    QWidget* widget = Control(pane.toLatin1().constData());
    const std::vector<QRgb> unfocused = FrameColours(widget, Control("IDC_VARIABLE"));
    QCOMPARE(unfocused.size(), size_t{4});
    const std::vector<QRgb> focused = FrameColours(widget, widget);
    QCOMPARE(focused.size(), size_t{4});
    for (size_t edge = 0; edge < 4; ++edge) QVERIFY2(focused[edge] != unfocused[edge], "the focus does not show");
  }
};

QTEST_MAIN(ScalingTest)
#include "scaling_test.moc"
