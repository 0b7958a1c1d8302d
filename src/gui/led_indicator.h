// A board LED drawn as a coloured circle: bright while lit, dark otherwise.
// Whoever owns it says whether it flashes and moves the blink phase on; a
// flashing LED is lit in every other phase.
#pragma once

#include <QColor>
#include <QWidget>

class LedIndicator : public QWidget {
  Q_OBJECT
  Q_PROPERTY(bool flashing READ Flashing)
  Q_PROPERTY(bool lit READ Lit)

 public:
  LedIndicator(QColor color, QWidget* parent);

  bool Flashing() const { return flashing_; }
  bool Lit() const { return flashing_ && phaseOn_; }

  // A LED that starts flashing lights up at once.
  void SetFlashing(bool flashing);
  void SetPhase(bool on);

  QSize sizeHint() const override { return {kDiameter + 2, kDiameter + 2}; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  static constexpr int kDiameter = 16;
  QColor color_;
  bool flashing_ = false;
  bool phaseOn_ = true;
};
