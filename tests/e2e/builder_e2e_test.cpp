// The dialog builder's windows under a real window manager: what each template lets the window
// manager do and draw, read back from the X server as the window manager reads it.
#include <gtest/gtest.h>

#include <QString>
#include <QWindow>
#include <string_view>

#include "base/qt_text.h"
#include "e2e_main.h"
#include "framework/fake_message_box.h"
#include "framework/template_dialog.h"

namespace varnel::test {
namespace {

namespace t = templates;

// Moving and closing with a system menu, moving alone without one; a border and a title, and
// the window menu with a system menu; never resizing, minimising or maximising.
TEST(TemplateWindowsOnX, TellTheWindowManagerOnlyWhatTheTemplateHas) {
  struct Case {
    const t::DialogTemplate* dialog;
    const char* hints;  // as xprop prints them: flags, functions, decorations
  };
  const Case cases[] = {
      {&t::MonitorWindow, "0x3, 0x24, 0x1a, 0x0, 0x0"},
      {&t::AboutBox, "0x3, 0x24, 0x1a, 0x0, 0x0"},
      {&t::ClosingNotice, "0x3, 0x4, 0xa, 0x0, 0x0"},
      {&t::SettingsDialog, "0x3, 0x24, 0x1a, 0x0, 0x0"},
      {&t::PasswordDialog, "0x3, 0x24, 0x1a, 0x0, 0x0"},
      {&t::TimeEntryDialog, "0x3, 0x24, 0x1a, 0x0, 0x0"},
  };
  FakeMessageBox messages;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.dialog->id);
    TemplateDialog dialog(*c.dialog, messages);
    dialog.create();
    dialog.show();
    const QString title = toQString(c.dialog->caption);
    QString id;
    ASSERT_TRUE(waitUntil([&] {
      const QStringList found = rig->windowsNamed(title);
      if (found.isEmpty()) return false;
      id = found.back();
      return rig->frameRect(id).has_value();
    }));
    EXPECT_EQ(rig->property(id, "_MOTIF_WM_HINTS"), QString::fromLatin1(c.hints));
    if (!screenshotDir().isEmpty()) {
      // The picture shows the contents once they are painted on the mapped window.
      waitUntil([&] { return dialog.windowHandle()->isExposed(); });
      dialog.repaint();
      rig->screenshot()
          .copy(rig->frameRect(id)->adjusted(-4, -4, 4, 4))
          .save(screenshotDir() + QStringLiteral("/template-%1.png").arg(c.dialog->id));
    }
    dialog.hide();
    waitUntil([&] { return rig->windowsNamed(title).isEmpty(); });
  }
}

}  // namespace
}  // namespace varnel::test
