// Starts the toolkit only once the desktop mode is chosen, so commands never pay for it.
#include "gui/desktop.h"

#include <QApplication>
#include <QFont>
#include <QLibraryInfo>
#include <QTranslator>

#include "gui/window/main_window.h"
#include "gui/widgets/palette.h"
#include "platform/display.h"

namespace kestrova {
namespace {

void configureApplication(QApplication& app, QTranslator& translator) {
  QApplication::setApplicationName(QStringLiteral("Kestrova"));
  QApplication::setDesktopFileName(QStringLiteral("kestrova"));
  // The window closes to the tray; only the exit path ends the program.
  QApplication::setQuitOnLastWindowClosed(false);
  QFont font = QApplication::font();
  font.setFamilies(gui::interfaceFontFamilies);
  font.setPointSize(10);
  QApplication::setFont(font);
  // Standard buttons read 确定/取消 like every other text of the interface.
  if (translator.load(QStringLiteral("qtbase_zh_CN"),
                      QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
    app.installTranslator(&translator);
  }
}

}  // namespace

Status RunDesktop(Service& service, bool startHidden, std::stop_token exitRequest) {
  if (!platform::GraphicalDisplayAvailable()) {
    return Fail("no graphical display available; run a command instead (kestrova help)");
  }
  int argc = 1;
  char programName[] = "kestrova";
  char* argv[] = {programName, nullptr};
  QApplication app(argc, argv);
  QTranslator translator;
  configureApplication(app, translator);

  gui::uiMainWindow window(service, startHidden);
  TRY(window.Start());
  QObject::connect(&window, &gui::uiMainWindow::Ended, &app, [] { QCoreApplication::exit(0); });
  const std::stop_callback onSignal(exitRequest, [&window] {
    window.post([&window] { window.requestExit(); });
  });
  QApplication::exec();
  window.Shutdown();
  return Ok();
}

}  // namespace kestrova
