// The desktop interface's tests run offscreen, with one application object for all of them.
#include <gtest/gtest.h>

#include <QApplication>
#include <QThread>
#include <cstdlib>

#include "ui_dispatch.h"

namespace kestrova::testing {

int& uiDispatchDepth() {
  static int depth = 0;  // the UI thread's alone
  return depth;
}

namespace {

// Counts the events being delivered on the UI thread.
class TestApplication : public QApplication {
 public:
  using QApplication::QApplication;
  bool notify(QObject* receiver, QEvent* event) override {
    const bool ui = QThread::currentThread() == thread();
    if (ui) ++uiDispatchDepth();
    const bool handled = QApplication::notify(receiver, event);
    if (ui) --uiDispatchDepth();
    return handled;
  }
};

}  // namespace
}  // namespace kestrova::testing

int main(int argc, char** argv) {
  ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
  kestrova::testing::TestApplication app(argc, argv);
  QApplication::setQuitOnLastWindowClosed(false);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
