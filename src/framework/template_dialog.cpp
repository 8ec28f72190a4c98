#include "framework/template_dialog.h"

#include <xcb/xcb.h>

#include <QButtonGroup>
#include <QCheckBox>
#include <QCloseEvent>
#include <QDir>
#include <QFont>
#include <QFontMetrics>
#include <QFontMetricsF>
#include <QFrame>
#include <QGroupBox>
#include <QGuiApplication>
#include <QHeaderView>
#include <QHideEvent>
#include <QIcon>
#include <QImageReader>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QShowEvent>
#include <QStyle>
#include <QStyleOptionFrame>
#include <QStyleOptionViewItem>
#include <QTreeWidget>
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <numeric>
#include <span>

#include "base/qt_text.h"
#include "framework/centring.h"
#include "framework/data_exchange.h"
#include "framework/frame_extents.h"

namespace varnel {

namespace {

using templates::Kind;

// QLineEdit's own space on each side of its text, and the (negative) margin the builder adds
// to it: the text runs up to the frame, as in the platform's edit control, whose digits keep
// apart from the frame by their own side bearings.
constexpr int QLineEditInnerMargin = 2;
constexpr int FieldTextMargin = -QLineEditInnerMargin;
// QLineEdit shows a text whole, without scrolling, when the text, rounded to pixels, and the
// cursor's column after it fit; right-aligned, it keeps one column more.
constexpr int FieldCursorColumns = 2;
// The platform's mask in a password field. Qt's full-width dot is too wide for the eight
// characters the templates' password fields are made to show.
constexpr char PasswordMask = '*';

// SM_CXICON: the size an icon control shows its icon at.
constexpr int LargeIconSize = 32;
namespace style = templates::style;

bool has(std::uint32_t styles, std::uint32_t flag) {
  return (styles & flag) != 0;
}

// n * base / units in 64 bits, rounded to the nearest pixel (halves away from zero), as dialog
// units have always been turned into pixels.
int scale(int n, int base, int units) {
  const long long product = static_cast<long long>(n) * base;
  const long long half = units / 2;
  return static_cast<int>(product >= 0 ? (product + half) / units : (product - half) / units);
}

Qt::Alignment alignmentOf(std::uint32_t styles) {
  Qt::Alignment a = has(styles, style::centre)  ? Qt::AlignHCenter
                    : has(styles, style::right) ? Qt::AlignRight
                                                : Qt::AlignLeft;
  return a | Qt::AlignVCenter;
}

// The Motif bits in use (MwmUtil.h).
namespace mwm {
constexpr std::uint32_t hintFunctions = 1u << 0;
constexpr std::uint32_t hintDecorations = 1u << 1;
constexpr std::uint32_t functionMove = 1u << 2;
constexpr std::uint32_t functionClose = 1u << 5;
constexpr std::uint32_t decorBorder = 1u << 1;
constexpr std::uint32_t decorTitle = 1u << 3;
constexpr std::uint32_t decorMenu = 1u << 4;
}  // namespace mwm

// Puts the hints on the window's X11 window; elsewhere (offscreen, Wayland) does nothing. The
// offscreen platform answers for X11 too, without a connection of its own.
void setMotifHints(QWidget& window, const MotifHints& hints) {
  if (QGuiApplication::platformName() != QLatin1String("xcb")) return;
  auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
  xcb_connection_t* connection = x11 != nullptr ? x11->connection() : nullptr;
  if (connection == nullptr) return;
  static constexpr std::string_view name = "_MOTIF_WM_HINTS";
  xcb_intern_atom_reply_t* atom = xcb_intern_atom_reply(
      connection,
      xcb_intern_atom(connection, 0, static_cast<std::uint16_t>(name.size()), name.data()),
      nullptr);
  if (atom == nullptr) return;
  const std::array<std::uint32_t, 5> data{hints.flags, hints.functions, hints.decorations, 0, 0};
  xcb_change_property(connection, XCB_PROP_MODE_REPLACE, static_cast<xcb_window_t>(window.winId()),
                      atom->atom, atom->atom, 32, static_cast<std::uint32_t>(data.size()),
                      data.data());
  xcb_flush(connection);
  std::free(atom);
}

ScreenRect rectOf(const QRect& r) {
  return {r.left(), r.top(), r.left() + r.width(), r.top() + r.height()};
}

// The ground and frame of a bordered read-only field, drawn behind it. The program changes such
// a field's text (the monitor window's, every second), and a line edit draws its whole frame
// again with every new text, which costs several times what the text does: here the frame is
// drawn once into a picture and then only copied. The field is frameless and clear, its text
// where the frame's width put it.
class FieldFrame final : public QWidget {
 public:
  explicit FieldFrame(QLineEdit& field) : QWidget(field.parentWidget()), field_(field) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
    const int w = frameWidth();
    field.setFrame(false);
    field.setTextMargins(FieldTextMargin + w, w, FieldTextMargin + w, w);
    QPalette clear = field.palette();
    clear.setBrush(QPalette::Base, Qt::transparent);
    field.setPalette(clear);
    stackUnder(&field);
    field.installEventFilter(this);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    // What the field's own frame would show: its state, the dialog's colours.
    QStyleOptionFrame option;
    option.initFrom(&field_);
    option.palette = palette();
    option.rect = rect();
    option.lineWidth = frameWidth();
    option.state |= QStyle::State_Sunken | QStyle::State_ReadOnly;
    const qreal ratio = devicePixelRatioF();
    if (picture_.isNull() || picture_.deviceIndependentSize() != QSizeF(size()) ||
        picture_.devicePixelRatio() != ratio || pictureState_ != option.state ||
        pictureColours_ != option.palette.cacheKey()) {
      picture_ = QPixmap((QSizeF(size()) * ratio).toSize());
      picture_.setDevicePixelRatio(ratio);
      picture_.fill(Qt::transparent);
      QPainter painter(&picture_);
      field_.style()->drawPrimitive(QStyle::PE_PanelLineEdit, &option, &painter, &field_);
      pictureState_ = option.state;
      pictureColours_ = option.palette.cacheKey();
    }
    QPainter(this).drawPixmap(0, 0, picture_);
  }

  // A hidden window keeps no picture of its frames; the first paint once shown draws it again.
  void hideEvent(QHideEvent*) override { picture_ = QPixmap(); }

  // It stands where the field stands; the field's repaints repaint it, being beneath.
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() == QEvent::Move || event->type() == QEvent::Resize) {
      setGeometry(field_.geometry());
    }
    return false;
  }

 private:
  int frameWidth() const { return field_.style()->pixelMetric(QStyle::PM_DefaultFrameWidth); }

  QLineEdit& field_;
  QPixmap picture_;
  QStyle::State pictureState_;
  qint64 pictureColours_ = 0;
};

}  // namespace

QFont dialogFont() {
  const QString family = toQString(templates::FontFamily);
  // Japanese P-Gothic faces of the same proportions, best first; fontconfig knows no alias.
  if (QFont::substitutes(family).isEmpty()) {
    QFont::insertSubstitutions(family,
                               {QStringLiteral("IPAPGothic"), QStringLiteral("IPA Pゴシック"),
                                QStringLiteral("VL PGothic"), QStringLiteral("Noto Sans CJK JP")});
  }
  QFont font(family);
  font.setPointSize(templates::FontPointSize);
  font.setWeight(QFont::Normal);
  font.setItalic(false);
  return font;
}

DialogBase dialogBase(const QFont& font) {
  const QFontMetrics metrics(font);
  const int letters = metrics.horizontalAdvance(
      QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"));
  DialogBase base{(letters / 26 + 1) / 2, metrics.height()};
  // The templates give a number field four units across for each digit it holds (seven in 28
  // units), and the field spends a few pixels on its frame and cursor. So four units across
  // must hold a digit of the face and a pixel more. On the face the templates name they do;
  // a face with wider digits (such as IPAPGothic) gets larger units, down as much as across,
  // so that every field holds the numbers it was made for and the layout keeps its
  // proportions.
  const QFontMetricsF exact(font);
  qreal widest = 0;
  for (char16_t d = u'0'; d <= u'9'; ++d) {
    widest = std::max(widest, exact.horizontalAdvance(QChar(d)));
  }
  const int digitCell = static_cast<int>(std::ceil(widest)) + 1;
  if (digitCell > base.x) {
    base.y = scale(base.y, digitCell, base.x);
    base.x = digitCell;
  }
  return base;
}

QRect toPixels(const DialogBase& base, int x, int y, int w, int h) {
  return {scale(x, base.x, 4), scale(y, base.y, 8), scale(w, base.x, 4), scale(h, base.y, 8)};
}

MotifHints motifHints(std::uint32_t windowStyle) {
  namespace window = templates::window;
  MotifHints hints{mwm::hintFunctions | mwm::hintDecorations, mwm::functionMove, mwm::decorBorder};
  if (has(windowStyle, window::caption)) hints.decorations |= mwm::decorTitle;
  if (has(windowStyle, window::sysMenu)) {
    hints.functions |= mwm::functionClose;
    hints.decorations |= mwm::decorMenu;
  }
  return hints;
}

void fitColumns(QTreeWidget& list, std::span<const QStringList> widest) {
  QHeaderView& header = *list.header();
  QStyleOptionViewItem item;
  item.initFrom(&list);
  item.font = list.font();  // not set by initFrom; the style measures the text in it
  item.features = QStyleOptionViewItem::HasDisplay;
  const int columns = std::min(header.count(), static_cast<int>(widest.size()));
  std::vector<int> widths;
  for (int column = 0; column < columns; ++column) {
    int width = header.sectionSizeHint(column);
    for (const QString& text : widest[static_cast<std::size_t>(column)]) {
      item.text = text;
      width = std::max(
          width, list.style()->sizeFromContents(QStyle::CT_ItemViewItem, &item, {}, &list).width());
    }
    widths.push_back(width);
  }
  // The room beside a vertical scroll bar, which a long list shows.
  const int room = list.contentsRect().width() -
                   list.style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, &list);
  const int needed = std::accumulate(widths.begin(), widths.end(), 0);
  header.setStretchLastSection(needed <= room);
  header.setSectionResizeMode(QHeaderView::Interactive);
  for (int column = 0; column < columns; ++column) {
    header.resizeSection(column, widths[static_cast<std::size_t>(column)]);
  }
}

QIcon resourceIcon(std::string_view number) {
  QIcon icon;
  const QDir dir(QStringLiteral(":/icons/") + toQString(number));
  for (const QString& file : dir.entryList(QDir::Files)) {
    // Read as the PNGs they are: left to guess, the reader loads every image plugin of Qt's.
    QImageReader reader(dir.filePath(file), "png");
    reader.setAutoDetectImageFormat(false);
    icon.addPixmap(QPixmap::fromImage(reader.read()));
  }
  return icon;
}

// FieldValidator

FieldValidator::FieldValidator(QLineEdit& field) : QValidator(&field), field_(field) {
  connect(&field, &QLineEdit::textChanged, this, [this](const QString& text) { shown_ = text; });
}

bool FieldValidator::fits(const QString& text) const {
  if (maxBytes != 0 && cp932Length(text.toUtf8().toStdString()) > maxBytes) return false;
  if (digitsOnly &&
      std::any_of(text.begin(), text.end(), [](QChar c) { return c < u'0' || c > u'9'; })) {
    return false;
  }
  if (fitWidth) {
    const int frame =
        field_.hasFrame() ? field_.style()->pixelMetric(QStyle::PM_DefaultFrameWidth) : 0;
    const QMargins margins = field_.textMargins();
    // QLineEdit keeps QLineEditInnerMargin pixels free on each side of its text.
    const int room =
        field_.width() - 2 * frame - margins.left() - margins.right() - 2 * QLineEditInnerMargin;
    const qreal advance = QFontMetricsF(field_.font()).horizontalAdvance(text);
    if (qRound(advance) + FieldCursorColumns > room) return false;
  }
  return true;
}

QValidator::State FieldValidator::validate(QString& input, int& pos) const {
  if (fits(input)) return Acceptable;
  // Shortening is always allowed, so a field loaded past its limit can still be corrected.
  if (input.size() <= shown_.size()) return Acceptable;
  // The new text ends at the cursor: drop it from its end until the rest fits.
  qsizetype inserted = input.size() - shown_.size();
  while (inserted > 0 && pos > 0) {
    const int cut =
        pos >= 2 && input[pos - 1].isLowSurrogate() && input[pos - 2].isHighSurrogate() ? 2 : 1;
    input.remove(pos - cut, cut);
    pos -= cut;
    inserted -= cut;
    if (fits(input)) return Acceptable;
  }
  return Invalid;
}

// DataExchange

void DataExchange::text(int id, std::string& shown) {
  if (failed_) return;
  if (save_) {
    shown = dialog_.controlText(id);
  } else {
    dialog_.setControlText(id, shown);
  }
}

void DataExchange::checks(int firstId, std::span<bool> checked) {
  if (failed_) return;
  const std::vector<QWidget*> buttons = dialog_.radioGroup(firstId);
  if (save_) {
    for (std::size_t i = 0; i < checked.size(); ++i) {
      checked[i] = i < buttons.size() && static_cast<QRadioButton*>(buttons[i])->isChecked();
    }
    return;
  }
  if (buttons.empty()) return;
  auto* group = static_cast<QRadioButton*>(buttons.front())->group();
  // An exclusive group cannot be emptied; the load may clear every button.
  if (group != nullptr) group->setExclusive(false);
  for (std::size_t i = 0; i < buttons.size(); ++i) {
    static_cast<QRadioButton*>(buttons[i])->setChecked(i < checked.size() && checked[i]);
  }
  if (group != nullptr) group->setExclusive(true);
}

void DataExchange::number(int id, std::uint32_t& value, std::uint32_t min, std::uint32_t max) {
  if (failed_) return;
  if (!save_) {
    dialog_.setControlText(id, formatUnsigned(value));
    return;
  }
  if (const ExchangeResult result = saveUnsigned(dialog_.controlText(id), min, max, value)) {
    check(FieldFault{id, *result});
  }
}

void DataExchange::text(int id, std::string& value, std::size_t maxBytes) {
  if (failed_) return;
  if (!save_) {
    // The limit holds for typing and pasting from now on; the loaded text is shown whole.
    if (QWidget* field = dialog_.control(id)) {
      if (auto* validator = field->findChild<FieldValidator*>()) validator->maxBytes = maxBytes;
    }
    dialog_.setControlText(id, value);
    return;
  }
  if (const ExchangeResult result = saveText(dialog_.controlText(id), maxBytes, value)) {
    check(FieldFault{id, *result});
  }
}

void DataExchange::radio(int firstId, int& index) {
  if (failed_) return;
  const std::size_t size = dialog_.radioGroup(firstId).size();
  const auto states = std::make_unique<bool[]>(size);
  const std::span<bool> checked(states.get(), size);
  if (!save_ && index >= 0 && static_cast<std::size_t>(index) < size) {
    checked[static_cast<std::size_t>(index)] = true;
  }
  checks(firstId, checked);
  if (save_) index = radioIndex(checked);
}

void DataExchange::checkBox(int id, bool& checked) {
  if (failed_) return;
  auto* box = qobject_cast<QCheckBox*>(dialog_.control(id));
  if (box == nullptr) return;
  if (save_) {
    checked = box->isChecked();
  } else {
    box->setChecked(checked);
  }
}

void DataExchange::check(const std::optional<FieldFault>& fault) {
  if (failed_ || !fault) return;
  failed_ = true;
  dialog_.showFault(*fault);
}

// TemplateDialog

TemplateDialog::TemplateDialog(const templates::DialogTemplate& dialogTemplate,
                               MessageBox& messages, QWidget* owner, Building building)
    : QDialog(owner), template_(dialogTemplate), messages_(messages) {
  namespace window = templates::window;
  const std::uint32_t ws = template_.windowStyle;
  Qt::WindowFlags flags = has(ws, window::appWindow) ? Qt::Window : Qt::Dialog;
  flags |= Qt::CustomizeWindowHint;
  if (has(ws, window::caption)) flags |= Qt::WindowTitleHint;
  if (has(ws, window::sysMenu)) flags |= Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint;
  setWindowFlags(flags);
  setWindowTitle(toQString(template_.caption));
  if (building == Building::atOnce) build();
}

TemplateDialog::~TemplateDialog() = default;

void TemplateDialog::build() {
  if (built_) return;
  built_ = true;
  const QFont font = dialogFont();
  setFont(font);
  base_ = dialogBase(font);
  const QRect client = toPixels(base_, template_.x, template_.y, template_.w, template_.h);
  setFixedSize(client.size());
  move(client.topLeft());

  QWidget* previousTabStop = nullptr;
  QButtonGroup* radios = nullptr;
  for (const templates::Control& c : template_.controls) {
    if (has(c.style, style::group)) radios = nullptr;
    QWidget* widget = nullptr;
    switch (c.kind) {
      case Kind::pushButton:
      case Kind::defaultPushButton: {
        auto* button = new QPushButton(toQString(c.text), this);
        // Enter presses the push button that has the focus, else the default one.
        button->setAutoDefault(true);
        button->setDefault(c.kind == Kind::defaultPushButton);
        const int id = c.id;
        connect(button, &QPushButton::clicked, this, [this, id] { command(id); });
        widget = button;
        break;
      }
      case Kind::label: {
        auto* label = new QLabel(toQString(c.text), this);
        label->setTextFormat(Qt::PlainText);
        label->setAlignment(alignmentOf(c.style));
        widget = label;
        break;
      }
      case Kind::edit: {
        auto* field = new QLineEdit(this);
        field->setFrame(has(c.style, style::border));
        field->setTextMargins(FieldTextMargin, 0, FieldTextMargin, 0);
        field->setReadOnly(has(c.style, style::readOnly));
        if (field->isReadOnly() && field->hasFrame()) new FieldFrame(*field);
        field->setAlignment(alignmentOf(c.style));
        if (has(c.style, style::password)) {
          field->setEchoMode(QLineEdit::Password);
          field->setStyleSheet(
              QStringLiteral("lineedit-password-character: %1").arg(int{PasswordMask}));
        }
        if (!field->isReadOnly()) {
          auto* validator = new FieldValidator(*field);
          validator->digitsOnly = has(c.style, style::digitsOnly);
          validator->fitWidth = !has(c.style, style::autoHScroll);
          field->setValidator(validator);
        }
        widget = field;
        break;
      }
      case Kind::radioButton: {
        auto* button = new QRadioButton(toQString(c.text), this);
        button->setAutoExclusive(false);
        if (radios == nullptr) {
          radios = new QButtonGroup(this);
          groups_.push_back(radios);
        }
        radios->addButton(button, c.id);
        const int id = c.id;
        connect(button, &QRadioButton::clicked, this, [this, id] { command(id); });
        widget = button;
        break;
      }
      case Kind::checkBox: {
        auto* box = new QCheckBox(toQString(c.text), this);
        const int id = c.id;
        connect(box, &QCheckBox::clicked, this, [this, id] { command(id); });
        widget = box;
        break;
      }
      case Kind::groupBox:
        widget = new QGroupBox(toQString(c.text), this);
        break;
      case Kind::listView: {
        auto* list = new QTreeWidget(this);
        list->setHeaderLabels(toQString(c.text).split(QLatin1Char('\t')));
        list->setRootIsDecorated(false);
        list->setUniformRowHeights(true);
        list->setSelectionMode(QAbstractItemView::SingleSelection);
        list->setFrameShape(has(c.style, style::border) ? QFrame::StyledPanel : QFrame::NoFrame);
        widget = list;
        break;
      }
      case Kind::custom: {
        auto* area = new QFrame(this);
        area->setFrameShape(has(c.style, style::border) ? QFrame::StyledPanel : QFrame::NoFrame);
        widget = area;
        break;
      }
      case Kind::icon: {
        auto* label = new QLabel(this);
        // A large icon at its own size, as the platform draws it; the control grows to it.
        label->setPixmap(resourceIcon(c.text).pixmap(LargeIconSize, LargeIconSize));
        widget = label;
        break;
      }
    }
    QRect at = toPixels(base_, c.x, c.y, c.w, c.h);
    if (c.kind == Kind::icon) at.setSize(at.size().expandedTo(QSize(LargeIconSize, LargeIconSize)));
    widget->setGeometry(at);
    widget->setProperty("controlId", c.id);
    if (c.kind == Kind::groupBox) widget->lower();  // a frame behind the controls it holds
    const bool focusable = c.kind == Kind::pushButton || c.kind == Kind::defaultPushButton ||
                           c.kind == Kind::edit || c.kind == Kind::radioButton ||
                           c.kind == Kind::checkBox || c.kind == Kind::listView;
    if (has(c.style, style::tabStop)) {
      widget->setFocusPolicy(Qt::StrongFocus);
      if (previousTabStop != nullptr) setTabOrder(previousTabStop, widget);
      previousTabStop = widget;
    } else {
      // Without a tab stop Tab passes it by, but a click still reaches it (and selects text).
      widget->setFocusPolicy(focusable ? Qt::ClickFocus : Qt::NoFocus);
    }
    controls_.push_back(widget);
  }
}

QWidget* TemplateDialog::control(int id) const {
  if (id == templates::IdNone) return nullptr;
  for (std::size_t i = 0; i < controls_.size(); ++i) {
    if (template_.controls[i].id == id) return controls_[i];
  }
  return nullptr;
}

std::vector<QWidget*> TemplateDialog::radioGroup(int firstId) const {
  std::vector<QWidget*> buttons;
  for (QButtonGroup* group : groups_) {
    if (group->button(firstId) == nullptr) continue;
    for (QAbstractButton* b : group->buttons()) buttons.push_back(b);
  }
  return buttons;
}

std::string TemplateDialog::controlText(int id) const {
  QWidget* w = control(id);
  QString text;
  if (auto* field = qobject_cast<QLineEdit*>(w)) {
    text = field->text();
  } else if (auto* button = qobject_cast<QAbstractButton*>(w)) {
    text = button->text();
  } else if (auto* label = qobject_cast<QLabel*>(w)) {
    text = label->text();
  } else if (auto* box = qobject_cast<QGroupBox*>(w)) {
    text = box->title();
  }
  return text.toUtf8().toStdString();
}

void TemplateDialog::setControlText(int id, std::string_view text) {
  QWidget* w = control(id);
  const QString t = toQString(text);
  if (auto* field = qobject_cast<QLineEdit*>(w)) {
    if (field->text() == t) return;
    // The limits hold for what the user types; a text set by the program is shown whole, as
    // the platform's edit does, and a save then reports what is too long.
    const QValidator* validator = field->validator();
    field->setValidator(nullptr);
    field->setText(t);
    field->setValidator(validator);
  } else if (auto* button = qobject_cast<QAbstractButton*>(w)) {
    if (button->text() != t) button->setText(t);
  } else if (auto* label = qobject_cast<QLabel*>(w)) {
    if (label->text() != t) label->setText(t);
  } else if (auto* box = qobject_cast<QGroupBox*>(w)) {
    if (box->title() != t) box->setTitle(t);
  }
}

void TemplateDialog::showFault(const FieldFault& fault) {
  messages_.show(fault.failure.text);
  QWidget* w = control(fault.control);
  if (w == nullptr) return;
  w->setFocus(Qt::OtherFocusReason);
  if (auto* field = qobject_cast<QLineEdit*>(w)) field->selectAll();
}

bool TemplateDialog::updateData(bool save) {
  DataExchange dx(*this, save);
  exchange(dx);
  return !dx.failed();
}

bool TemplateDialog::initDialog() {
  updateData(false);
  return true;
}

void TemplateDialog::initialise() {
  const QPoint created = pos();
  if (initDialog()) {
    // The focus goes to the first control with a tab stop.
    for (std::size_t i = 0; i < controls_.size(); ++i) {
      if (has(template_.controls[i].style, style::tabStop) && controls_[i]->isEnabled()) {
        controls_[i]->setFocus(Qt::OtherFocusReason);
        break;
      }
    }
  }
  if (pos() == created) centre();
}

void TemplateDialog::centre() {
  // Only a dialog that stands at 0,0 in its template and has no owner, or an owner it blocks,
  // is centred; one with an enabled owner stays at the place counted from that owner.
  QWidget* owner = parentWidget() != nullptr ? parentWidget()->window() : nullptr;
  if (template_.x != 0 || template_.y != 0) return;
  if (owner != nullptr && owner->isEnabled() && !isModal()) return;
  QScreen* screen = owner != nullptr ? owner->screen() : this->screen();
  if (screen == nullptr) return;
  const ScreenRect workArea = rectOf(screen->availableGeometry());
  const bool overOwner = owner != nullptr && owner->isVisible() && !owner->isMinimized();
  const ScreenRect over = overOwner ? rectOf(owner->frameGeometry()) : workArea;
  QSize frame = frameGeometry().size();
  // A window that was never shown has no frame yet: the window manager tells what it will add,
  // or else one shown beside it tells its likely size.
  if (frame == size()) {
    const bool made = testAttribute(Qt::WA_WState_Created);
    const auto extents = frameExtentsBeforeMapping(*this);
    // Asking made the X window, and a made window counts a move from its client area; the
    // window is made again when shown.
    if (!made && testAttribute(Qt::WA_WState_Created)) destroy();
    if (extents) {
      frame += QSize(extents->left() + extents->right(), extents->top() + extents->bottom());
    } else if (overOwner) {
      frame += owner->frameGeometry().size() - owner->size();
    }
  }
  const ScreenPoint at = centredIn(over, workArea, frame.width(), frame.height());
  move(at.x, at.y);
  if (!isVisible()) moved();
}

void TemplateDialog::create() {
  build();
  QWidget* owner = parentWidget() != nullptr ? parentWidget()->window() : nullptr;
  if (owner != nullptr) {
    // The template position counts from the owner's client area.
    const QRect client = toPixels(base_, template_.x, template_.y, template_.w, template_.h);
    move(owner->geometry().topLeft() + client.topLeft());
  }
  initialise();
  if (has(template_.windowStyle, templates::window::visible)) show();
}

int TemplateDialog::doModal() {
  build();
  setWindowModality(parentWidget() != nullptr ? Qt::WindowModal : Qt::ApplicationModal);
  initialise();
  return exec();
}

void TemplateDialog::command(int id) {
  if (id == templates::IdOk) {
    if (updateData(true)) done(templates::IdOk);
  } else if (id == templates::IdCancel) {
    done(templates::IdCancel);
  }
}

void TemplateDialog::reject() {
  command(templates::IdCancel);
}

void TemplateDialog::moveEvent(QMoveEvent* event) {
  QDialog::moveEvent(event);
  moved();
}

void TemplateDialog::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  // Qt's own hints let the window be resized and, without a close box, do anything. These
  // are written as the window is about to be mapped, when window managers read them.
  if (!event->spontaneous()) setMotifHints(*this, motifHints(template_.windowStyle));
}

void TemplateDialog::closeEvent(QCloseEvent* event) {
  // The close box is the cancel command; whether the dialog goes is that command's business.
  // A dialog without a system menu has no close box, and the window manager's own close does
  // nothing either.
  event->ignore();
  if (has(template_.windowStyle, templates::window::sysMenu)) command(templates::IdCancel);
}

}  // namespace varnel
