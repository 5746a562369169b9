/*
 * Lays out the product name, the explanatory paragraphs, a web site link and a close button in one
 * column. The constructor does all the work, and the dialog keeps no state of its own.
 */
#include "gui/dialogs/about_dialog.h"

#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "gui/window/footer_link.h"
#include "gui/shell/opener.h"
#include "gui/widgets/palette.h"
#include "gui/widgets/qt_text.h"

namespace kestrova::gui {
namespace {

constexpr int kTextMinimumWidth = 480;

// Adjacent literals join into one string, so a comma, not a line end, separates paragraphs; the
// array holds four.
const char* const kParagraphs[] = {
    "Zerrin自动备份工具用于自动监控项目目录并生成备份版本，支持版本浏览、文件恢复和自动监控。",
    "备份逻辑：首次会生成基准版本，后续默认只对新增、修改、删除的文件生成新版本；如果没有变化，"
    "则不会重复生成备份。",
    "存储方式：文件内容按 SHA-256 哈希去重保存，相同内容只保存一份，版本里记录的是文件清单与变更"
    "信息，不是每次都完整复制整项目。",
    "性能原理：平时以文件变化监听为主，检测到变化后会延时合并一批改动再处理；定时扫描只作为兜底"
    "机制，不会高频无脑全盘扫描，并且最近已处理过变化时会自动跳过重复扫描。",
};

QLabel* inkLabel(const QString& text) {
  auto* label = new QLabel(text);
  label->setStyleSheet(QStringLiteral("color: %1;").arg(colorInk.name()));
  return label;
}

}  // namespace

AboutDialog::AboutDialog(QWidget* parent, const QIcon& icon, const QString& website)
    : QDialog(parent) {
  setWindowTitle(QStringLiteral("关于软件"));
  setWindowIcon(icon);
  // Child widgets inherit the dialog's font, so the paragraphs need none of their own; the heading
  // starts from this copy and changes only size and weight.
  QFont dialogFont = font();
  dialogFont.setFamilies(interfaceFontFamilies);
  dialogFont.setPointSize(10);
  setFont(dialogFont);
  setMinimumSize(520, 280);

  auto* box = new QVBoxLayout(this);
  box->setContentsMargins(16, 16, 16, 16);
  box->setSpacing(12);

  QLabel* heading = inkLabel(mainWindowTitle());  // the product name
  QFont headingFont = dialogFont;
  headingFont.setPointSize(12);
  headingFont.setBold(true);
  heading->setFont(headingFont);
  box->addWidget(heading);

  for (const char* paragraph : kParagraphs) {
    QLabel* label = inkLabel(QString::fromUtf8(paragraph));
    label->setWordWrap(true);
    label->setMinimumWidth(kTextMinimumWidth);
    box->addWidget(label);
  }

  // A blank address, even one of spaces only, becomes empty here, and the label then shows its
  // prefix without a link.
  const QString site = website.trimmed();
  auto* siteLabel = new QLabel(QStringLiteral("官方网站：") +
                               (site.isEmpty() ? QString() : footerLinkMarkup(site, site)));
  // The format is fixed as rich text so that the link markup is rendered without relying on Qt's
  // guess from the content.
  siteLabel->setTextFormat(Qt::RichText);
  siteLabel->setTextInteractionFlags(Qt::LinksAccessibleByMouse | Qt::LinksAccessibleByKeyboard);
  siteLabel->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  // QLabel emits linkActivated only while it does not open external links itself, which is its
  // default. The opener's result is dropped, so a failure shows nothing here.
  connect(siteLabel, &QLabel::linkActivated, this,
          [](const QString& target) { (void)Opener::OpenURL(target); });
  box->addWidget(siteLabel);

  auto* buttons = new QHBoxLayout;
  buttons->setContentsMargins(9, 9, 9, 9);
  buttons->setSpacing(8);
  buttons->addStretch(1);
  auto* closeBtn = new QPushButton(QStringLiteral("关闭"));
  connect(closeBtn, &QPushButton::clicked, this, &QDialog::accept);
  buttons->addWidget(closeBtn);
  box->addLayout(buttons);
}

}  // namespace kestrova::gui
