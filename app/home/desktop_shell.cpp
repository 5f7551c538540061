#include "home/desktop_shell.h"

#include "core/bidi.h"
#include "core/features.h"
#include "core/icons.h"
#include "core/keyboard.h"
#include "core/l10n.h"
#include "core/navigation.h"
#include "core/notifiers.h"
#include "core/widgets.h"

#include <QEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedWidget>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>

namespace kwantel {

QList<QWidget*> desktop_shell::desktopNotices(Api& api, const QString& organizationId, bool consent,
                                              bool reminders) {
    QList<QWidget*> notices;
    if (reminders)
        notices.append(features::neighbours().accountReminders(api, nullptr));
    if (consent)
        notices.append(features::neighbours().consentCard(api, organizationId, nullptr));
    return notices;
}

// --- the shell ------------------------------------------------------------------

namespace {

// A sidebar button whose text is cut with an ellipsis to fit its width.
class ElidedButton : public QPushButton {
  public:
    using QPushButton::QPushButton;
    void setFullText(const QString& text) {
        full_ = text;
        setToolTip(plainToolTip(text));
        setAccessibleName(text);
        elide();
    }
    QString fullText() const { return full_; }
    QSize minimumSizeHint() const override { return {48, QPushButton::minimumSizeHint().height()}; }
    QSize sizeHint() const override {
        const QSize hint = QPushButton::sizeHint();
        return {std::min(hint.width(), 220), hint.height()};
    }
    // The width that shows the whole label.
    int fullWidth() const {
        return fontMetrics().horizontalAdvance(bidi::oneLine(full_)) + iconSize().width() + 40;
    }

  protected:
    void resizeEvent(QResizeEvent* event) override {
        QPushButton::resizeEvent(event);
        elide();
    }

  private:
    void elide() {
        const int room = width() - iconSize().width() - 36;
        setText(room > 0 ? bidi::elided(full_, fontMetrics(), room) : bidi::oneLine(full_));
    }
    QString full_;
};

void repolish(QWidget* widget) {
    widget->style()->unpolish(widget);
    widget->style()->polish(widget);
    widget->update();
}

} // namespace

DesktopShell::DesktopShell(QString title, QString subtitle, QList<DesktopSection> sections,
                           std::function<void()> onAccount, std::function<void()> onRefresh, QWidget* parent)
    : QWidget(parent), title_(std::move(title)), subtitle_(std::move(subtitle)),
      sections_(std::move(sections)), onAccount_(std::move(onAccount)), onRefresh_(std::move(onRefresh)) {
    setObjectName(QStringLiteral("desktopShell"));
    // While the shell lives the root drops its narrow column.
    desktop_shell::holdWideLayout(this);

    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);

    auto* sidebar = new QFrame(this);
    sidebar->setObjectName(QStringLiteral("sidebar"));
    sidebar->setFixedWidth(desktop_shell::kSidebarMinWidth);
    sidebar_ = sidebar;
    auto* side = new QVBoxLayout(sidebar);
    side->setContentsMargins(14, 18, 14, 12);
    side->setSpacing(6);

    auto* brand = new QHBoxLayout;
    brand->setSpacing(10);
    auto* logo = new QLabel(sidebar);
    logo->setPixmap(icons::appIcon(34));
    logo->setFixedSize(34, 34);
    auto* brandName = new QLabel(QStringLiteral("Kwantel"), sidebar);
    brandName->setObjectName(QStringLiteral("sidebarBrand"));
    brand->addWidget(logo);
    brand->addWidget(brandName, 1);
    side->addLayout(brand);
    side->addSpacing(10);

    titleLabel_ = textLabel(sidebar, {}, QStringLiteral("shellTitle"));
    subtitleLabel_ = new TextLabel(sidebar);
    subtitleLabel_->setObjectName(QStringLiteral("shellSubtitle"));
    subtitleLabel_->setWordWrap(true);
    side->addWidget(titleLabel_);
    side->addWidget(subtitleLabel_);
    side->addSpacing(8);

    auto* scroll = new QScrollArea(sidebar);
    entriesScroll_ = scroll;
    scroll->setObjectName(QStringLiteral("sidebarScroll"));
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    entries_ = new QWidget;
    roving_ = new keyboard::RovingFocus(this);
    entries_->setObjectName(QStringLiteral("sidebarEntries"));
    entriesLayout_ = new QVBoxLayout(entries_);
    entriesLayout_->setContentsMargins(0, 0, 0, 0);
    entriesLayout_->setSpacing(2);
    scroll->setWidget(entries_);
    side->addWidget(scroll, 1);
    entries_->installEventFilter(this);
    scroll->viewport()->installEventFilter(this);
    // The scrolled range is known only after the column took its new height.
    connect(scroll->verticalScrollBar(), &QScrollBar::rangeChanged, this, [this] { revealSelected(); });
    // The user scrolling the sidebar decides what it shows from then on.
    connect(scroll->verticalScrollBar(), &QScrollBar::actionTriggered, this,
            [this] { revealPending_ = false; });

    auto* divider = new QFrame(sidebar);
    divider->setObjectName(QStringLiteral("sidebarDivider"));
    divider->setFixedHeight(1);
    side->addWidget(divider);

    auto* bottom = new QHBoxLayout;
    bottom->setSpacing(4);
    auto* account = new ElidedButton(sidebar);
    account->setObjectName(QStringLiteral("shellAccount"));
    account->setProperty("role", "sidebarAccount");
    account->setIcon(icons::icon(QStringLiteral("account"), icons::kOnDark, 20));
    account->setIconSize(QSize(20, 20));
    account->setCursor(Qt::PointingHandCursor);
    account->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    accountButton_ = account;
    auto* language = l10n::languagePicker(sidebar);
    language->setIcon(icons::icon(QStringLiteral("globe"), icons::kOnDark, 22));
    bottom->addWidget(account, 1);
    bottom->addWidget(language);
    side->addLayout(bottom);
    connect(account, &QPushButton::clicked, this, [this] {
        if (onAccount_)
            onAccount_();
    });

    content_ = new QStackedWidget(this);
    content_->setObjectName(QStringLiteral("shellContent"));
    row->addWidget(sidebar);
    row->addWidget(content_, 1);

    for (int i = 0; i < sections_.size(); ++i) {
        auto* placeholder = new QWidget;
        slotWidgets_.append(placeholder);
        content_->addWidget(placeholder);
    }
    setHeader(title_, subtitle_);
    rebuildEntries();
    if (!sections_.isEmpty()) {
        buildSlot(0);
        content_->setCurrentIndex(0);
    }
    markSelection();
    l10n::live(this, [this, account] {
        account->setFullText(
            l10n::tr("Account en instellingen", "Account and settings", "الحساب والإعدادات"));
        fitSidebar();
    });
}

DesktopShell::~DesktopShell() = default;

void DesktopShell::setHeader(const QString& title, const QString& subtitle) {
    title_ = title;
    subtitle_ = subtitle;
    showTitle();
    subtitleLabel_->setText(subtitle);
    subtitleLabel_->setVisible(!subtitle.isEmpty());
}

QString DesktopShell::selectedId() const {
    return selected_ >= 0 && selected_ < sections_.size() ? sections_.at(selected_).id : QString();
}

void DesktopShell::setSections(QList<DesktopSection> sections) {
    const int common = int(std::min(sections_.size(), sections.size()));
    for (int i = 0; i < common; ++i) {
        if (sections_.at(i).id == sections.at(i).id)
            continue;
        // A different section at this place: its old stack goes.
        navigators_.erase(sections_.at(i).id);
        auto* placeholder = new QWidget;
        QWidget* old = slotWidgets_.at(i);
        content_->insertWidget(i, placeholder);
        content_->removeWidget(old);
        old->deleteLater();
        slotWidgets_[i] = placeholder;
        visited_.remove(i);
    }
    for (int i = int(sections_.size()) - 1; i >= int(sections.size()); --i) {
        navigators_.erase(sections_.at(i).id);
        QWidget* old = slotWidgets_.takeAt(i);
        content_->removeWidget(old);
        old->deleteLater();
        visited_.remove(i);
    }
    for (qsizetype i = sections_.size(); i < sections.size(); ++i) {
        auto* placeholder = new QWidget;
        slotWidgets_.append(placeholder);
        content_->addWidget(placeholder);
    }
    sections_ = std::move(sections);
    for (int i = 0; i < sections_.size(); ++i)
        if (Navigator* nav = builtNavigator(sections_.at(i).id))
            nav->setMaximumWidth(sections_.at(i).maxWidth);
    if (selected_ >= sections_.size())
        selected_ = 0;
    if (!sections_.isEmpty() && !visited_.contains(selected_)) {
        visited_.insert(selected_);
        buildSlot(selected_);
    }
    if (!sections_.isEmpty())
        content_->setCurrentIndex(selected_);
    rebuildEntries();
    markSelection();
}

void DesktopShell::rebuildEntries() {
    items_.clear();
    // The old entries leave sight at once: they must not show through the
    // new ones until they are deleted.
    clearLayout(entriesLayout_);
    for (int i = 0; i < sections_.size(); ++i) {
        const DesktopSection& section = sections_.at(i);
        if (!section.group.isEmpty()) {
            auto* heading = new QLabel(section.group.toUpper(), entries_);
            heading->setObjectName(QStringLiteral("group-") + section.id);
            heading->setProperty("role", "sidebarGroup");
            heading->setTextFormat(Qt::PlainText);
            if (i > 0)
                entriesLayout_->addSpacing(10);
            entriesLayout_->addWidget(heading);
        }
        auto* item = new ElidedButton(entries_);
        item->setObjectName(QStringLiteral("nav-") + section.id);
        item->setProperty("role", "navItem");
        item->setCursor(Qt::PointingHandCursor);
        item->setIconSize(QSize(20, 20));
        item->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        item->setFullText(section.label);
        const QString id = section.id;
        connect(item, &QPushButton::clicked, this, [this, id] { open(id); });
        item->installEventFilter(this);
        entriesLayout_->addWidget(item);
        items_.append(item);
    }
    entriesLayout_->addStretch(1);
    roving_->setEntries({items_.begin(), items_.end()}, selected_);
    fitSidebar();
}

// The sidebar is as wide as its longest label needs, within sane bounds, so
// that no section's name is cut in any language.
void DesktopShell::fitSidebar() {
    if (!sidebar_)
        return;
    int widest = accountButton_ ? static_cast<ElidedButton*>(accountButton_)->fullWidth() + 40 : 0;
    for (QPushButton* item : std::as_const(items_))
        widest = std::max(widest, static_cast<ElidedButton*>(item)->fullWidth());
    // The side margins and the scroll bar beside the entries.
    const int wanted = widest + 28 + 10;
    sidebar_->setFixedWidth(
        std::clamp(wanted, desktop_shell::kSidebarMinWidth, desktop_shell::kSidebarMaxWidth));
    showTitle();
}

// The organisation's name in at most two lines, cut with "…" after them.
void DesktopShell::showTitle() {
    titleLabel_->ensurePolished();
    const int room = (sidebar_ ? sidebar_->width() : desktop_shell::kSidebarMinWidth) - 28;
    titleLabel_->setText(elideLines(title_, titleLabel_->font(), room, 2));
    titleLabel_->setToolTip(plainToolTip(titleLabel_->text() == title_ ? QString() : title_));
}

void DesktopShell::markSelection() {
    for (int i = 0; i < items_.size(); ++i) {
        QPushButton* item = items_.at(i);
        const bool on = i == selected_;
        item->setProperty("selected", on);
        item->setIcon(icons::icon(sections_.at(i).icon, on ? icons::kOnDark : icons::kOnDarkMuted, 20));
        repolish(item);
    }
    // Tab comes into the sidebar at the open section.
    roving_->setCurrent(selected_);
    // The open section's entry stays in sight, also when the entries were
    // made again (a change of language): now, and again each time the
    // entries are laid out until that has settled (eventFilter).
    revealPending_ = true;
    revealSelected();
}

void DesktopShell::revealSelected() {
    if (revealPending_ && selected_ >= 0 && selected_ < items_.size())
        entriesScroll_->ensureWidgetVisible(items_.at(selected_), 0, 8);
}

// The entries' layout settles over several turns of the event loop (the new
// entries are laid out, the scrolled column takes its new height, the
// sidebar its new width, the window its new size): the open section's entry
// is brought into sight after each of them, until the user scrolls.
bool DesktopShell::eventFilter(QObject* watched, QEvent* event) {
    const QEvent::Type type = event->type();
    if (revealPending_ && (type == QEvent::Resize || type == QEvent::Move) &&
        (watched == entries_ || watched == entriesScroll_->viewport() ||
         (selected_ >= 0 && selected_ < items_.size() && watched == items_.at(selected_))))
        revealSelected();
    return QWidget::eventFilter(watched, event);
}

QWidget* DesktopShell::navItem(int index) const {
    return index >= 0 && index < items_.size() ? items_.at(index) : nullptr;
}

Navigator* DesktopShell::keyFor(const QString& id) {
    auto& slot = navigators_[id];
    if (!slot) {
        // Kept hidden under the shell until its section is built.
        slot = new Navigator(this);
        slot->setObjectName(QStringLiteral("sectionNavigator-") + id);
        slot->hide();
    }
    return slot;
}

Navigator* DesktopShell::builtNavigator(const QString& id) const {
    auto it = navigators_.find(id);
    if (it == navigators_.end() || !it->second || !it->second->base())
        return nullptr;
    return it->second;
}

void DesktopShell::buildSlot(int index) {
    const DesktopSection& section = sections_.at(index);
    if (builtNavigator(section.id))
        return;
    Navigator* nav = keyFor(section.id);
    auto* holder = new QWidget;
    holder->setObjectName(QStringLiteral("section-") + section.id);
    auto* row = new QHBoxLayout(holder);
    row->setSpacing(0);
    // A gutter between the sidebar and the section, on the sidebar's side.
    l10n::live(holder, [row] {
        constexpr int kGutter = 20;
        if (l10n::rightToLeft())
            row->setContentsMargins(0, 0, kGutter, 0);
        else
            row->setContentsMargins(kGutter, 0, 0, 0);
    });
    nav->setMaximumWidth(section.maxWidth);
    row->addStretch(0);
    row->addWidget(nav, 1);
    row->addStretch(0);
    nav->setVisible(true);
    QWidget* first = section.builder ? section.builder() : nullptr;
    if (!first)
        first = new QWidget;
    nav->setBase(first);
    QWidget* old = slotWidgets_.at(index);
    content_->insertWidget(index, holder);
    content_->removeWidget(old);
    old->deleteLater();
    slotWidgets_[index] = holder;
}

// Shows the section `id`. Opening it for the first time builds its stack;
// opening it again later shows the stack as it was left; opening the section
// that is already shown takes its stack back to its first page. Opening
// "overview" also reloads the home data. An unknown id changes nothing.
void DesktopShell::open(const QString& id) {
    int position = -1;
    for (int i = 0; i < sections_.size(); ++i)
        if (sections_.at(i).id == id) {
            position = i;
            break;
        }
    if (position < 0)
        return;
    // Back to its first page as the back keys go: asking first when a page
    // holds typed input ("Keep" leaves the stack as it was).
    if (position == selected_)
        if (Navigator* nav = builtNavigator(id))
            nav->leaveToBase();
    selected_ = position;
    visited_.insert(position);
    buildSlot(position);
    content_->setCurrentIndex(position);
    markSelection();
    Q_EMIT selectionChanged(id);
    if (id == QLatin1String("overview") && onRefresh_)
        onRefresh_();
}

} // namespace kwantel
