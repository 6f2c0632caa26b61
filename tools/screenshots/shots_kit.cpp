// The kit: every control in its states, the text styles and colours, and every symbol of the icon table.
#include "Shot.h"

#include "store/VaultStore.h"
#include "ui/models/AuditEventsModel.h"
#include "ui/style/CapsuleBadge.h"
#include "ui/style/CardFrame.h"
#include "ui/style/CardList.h"
#include "ui/style/ControlledSwitch.h"
#include "ui/style/EmptyStateView.h"
#include "ui/style/KitButton.h"
#include "ui/style/OmbrelBrand.h"
#include "ui/style/RelativeTime.h"
#include "ui/style/ScreenHeader.h"
#include "ui/style/SearchField.h"
#include "ui/style/SegmentedControl.h"
#include "ui/style/Spinner.h"
#include "ui/style/StatusBannerRow.h"
#include "ui/style/SymbolIcons.h"
#include "ui/style/SymbolView.h"
#include "ui/style/TextStyles.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace {

using TextStyles::Style;

QLabel* caption(const QString& text, QWidget* parent) {
    return TextStyles::label(text, TextStyles::font(Style::caption2), &OmbrelBrand::subtleText, parent);
}

QHBoxLayout* row(QVBoxLayout* column, const QString& title, QWidget* parent) {
    column->addWidget(caption(title, parent));
    auto* line = new QHBoxLayout;
    line->setSpacing(10);
    column->addLayout(line);
    return line;
}

ControlledSwitch* makeSwitch(ControlledSwitch::Size size, bool on, QWidget* parent, const QString& label = {}) {
    auto* control = new ControlledSwitch(size, parent);
    control->setOn(on);
    control->setLabel(label);
    return control;
}

QWidget* textStyles(QWidget* parent) {
    auto* box = new QWidget(parent);
    auto* column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(2);
    const std::pair<Style, const char*> styles[] = {
        {Style::title2, "Title 2 · 17"},
        {Style::title3, "Title 3 · 15"},
        {Style::headline, "Headline · 13 bold"},
        {Style::body, "Body · 13"},
        {Style::subheadline, "Subheadline · 11"},
        {Style::caption, "Caption · 10"},
        {Style::caption2, "Caption 2 · 10 medium"},
    };
    for (const auto& [style, name] : styles)
        column->addWidget(
            TextStyles::label(QString::fromUtf8(name), TextStyles::font(style), &OmbrelBrand::primaryText, box));
    column->addWidget(TextStyles::label(QStringLiteral("Monospaced · Ctrl+Shift+L"),
                                        TextStyles::system(11, QFont::Normal, TextStyles::Design::monospaced),
                                        &OmbrelBrand::mutedText, box));
    return box;
}

QWidget* swatches(QWidget* parent) {
    auto* box = new QWidget(parent);
    auto* grid = new QGridLayout(box);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setHorizontalSpacing(6);
    grid->setVerticalSpacing(4);
    const std::pair<ColorRef, const char*> colours[] = {
        {&OmbrelBrand::accent, "accent"},
        {&OmbrelBrand::accentSoft, "accentSoft"},
        {&OmbrelBrand::accentDeep, "accentDeep"},
        {&OmbrelBrand::success, "success"},
        {&OmbrelBrand::danger, "danger"},
        {&OmbrelBrand::primaryText, "primaryText"},
        {&OmbrelBrand::mutedText, "mutedText"},
        {&OmbrelBrand::subtleText, "subtleText"},
        {&OmbrelBrand::cardFill, "cardFill"},
        {&OmbrelBrand::cardStroke, "cardStroke"},
        {&SystemColors::orange, "orange"},
        {&SystemColors::green, "green"},
        {&SystemColors::gray, "gray"},
        {&SystemColors::indigo, "indigo"},
    };
    int index = 0;
    for (const auto& [colour, name] : colours) {
        auto* badge = new CapsuleBadge(QString::fromLatin1(name), TextStyles::font(Style::caption2),
                                       QMargins(7, 3, 7, 3), colour, Qt::white, box);
        badge->setRadius(4);
        grid->addWidget(badge, index / 5, index % 5);
        ++index;
    }
    return box;
}

QWidget* controlsSheet(ShotContext& context) {
    auto* sheet = new QWidget;
    auto* outer = new QHBoxLayout(sheet);
    outer->setContentsMargins(20, 18, 20, 18);
    outer->setSpacing(28);
    auto* left = new QVBoxLayout;
    auto* right = new QVBoxLayout;
    left->setSpacing(6);
    right->setSpacing(6);
    outer->addLayout(left, 1);
    outer->addLayout(right, 1);

    left->addWidget(caption(QStringLiteral("Text styles"), sheet));
    left->addWidget(textStyles(sheet));
    left->addSpacing(8);
    left->addWidget(caption(QStringLiteral("Colours"), sheet));
    left->addWidget(swatches(sheet));
    left->addSpacing(8);

    QHBoxLayout* switches =
        row(left, QStringLiteral("Switches: small off/on, regular off/on, labelled, disabled"), sheet);
    switches->addWidget(makeSwitch(ControlledSwitch::Size::small, false, sheet));
    switches->addWidget(makeSwitch(ControlledSwitch::Size::small, true, sheet));
    switches->addWidget(makeSwitch(ControlledSwitch::Size::regular, false, sheet));
    switches->addWidget(makeSwitch(ControlledSwitch::Size::regular, true, sheet));
    switches->addWidget(makeSwitch(ControlledSwitch::Size::small, true, sheet, QStringLiteral("Guard")));
    ControlledSwitch* disabled = makeSwitch(ControlledSwitch::Size::small, true, sheet);
    disabled->setEnabled(false);
    switches->addWidget(disabled);
    switches->addStretch(1);

    QHBoxLayout* segments = row(left, QStringLiteral("Segmented control, spinner"), sheet);
    auto* capacity = new SegmentedControl({QStringLiteral("2 GB"), QStringLiteral("5 GB"), QStringLiteral("10 GB"),
                                           QStringLiteral("25 GB"), QStringLiteral("50 GB"), QStringLiteral("100 GB")},
                                          sheet);
    capacity->setCurrentIndex(2);
    segments->addWidget(capacity, 1);
    segments->addWidget(new Spinner(sheet));
    left->addStretch(1);

    QHBoxLayout* prominent = row(right, QStringLiteral("Prominent and bordered, regular and small"), sheet);
    prominent->addWidget(
        new KitButton(QStringLiteral("Add App"), QStringLiteral("plus"), ButtonStyles::prominent(), sheet));
    prominent->addWidget(
        new KitButton(QStringLiteral("Lock All"), QStringLiteral("lock.fill"), ButtonStyles::bordered(), sheet));
    prominent->addWidget(new KitButton(QStringLiteral("Unlock"), QStringLiteral("touchid"),
                                       ButtonStyles::prominent(ControlSize::small), sheet));
    prominent->addWidget(new KitButton(QStringLiteral("Reveal"), ButtonStyles::bordered(ControlSize::small), sheet));
    auto* off = new KitButton(QStringLiteral("Re-lock All"), ButtonStyles::bordered(), sheet);
    off->setEnabled(false);
    prominent->addWidget(off);
    prominent->addStretch(1);

    QHBoxLayout* pills = row(right, QStringLiteral("Pills, plain symbol and text, badges"), sheet);
    pills->addWidget(new KitButton(QStringLiteral("Re-lock"), ButtonStyles::pill(true), sheet));
    pills->addWidget(new KitButton(QStringLiteral("Unlock"), ButtonStyles::pill(false), sheet));
    auto* trash =
        new KitButton(QString(), QStringLiteral("trash"), ButtonStyles::plainIcon(14, &OmbrelBrand::mutedText), sheet);
    trash->setHelp(QStringLiteral("Remove from protected apps"));
    pills->addWidget(trash);
    pills->addWidget(new KitButton(
        QStringLiteral("Dismiss"),
        ButtonStyles::plainText(TextStyles::font(Style::caption, QFont::Bold), &OmbrelBrand::primaryText), sheet));
    pills->addWidget(new CapsuleBadge(QStringLiteral("3"), TextStyles::system(10, QFont::Bold), QMargins(6, 2, 6, 2),
                                      ColorRef(&OmbrelBrand::accent, 0.18), &OmbrelBrand::accentSoft, sheet));
    pills->addWidget(new CapsuleBadge(QStringLiteral("AES-256"), TextStyles::system(10, QFont::Bold),
                                      QMargins(7, 3, 7, 3), ColorRef(&OmbrelBrand::accent, 0.16),
                                      &OmbrelBrand::accentSoft, sheet));
    pills->addWidget(new CapsuleBadge(QStringLiteral("FAKE CRASH"), TextStyles::system(9, QFont::Bold),
                                      QMargins(6, 2, 6, 2), ColorRef(&SystemColors::orange, 0.2), &SystemColors::orange,
                                      sheet));
    pills->addWidget(new CapsuleBadge(QStringLiteral("Active"), TextStyles::font(Style::caption, QFont::DemiBold),
                                      QMargins(10, 4, 10, 4), ColorRef(&OmbrelBrand::success, 0.16),
                                      &OmbrelBrand::success, sheet));
    pills->addStretch(1);

    right->addWidget(caption(QStringLiteral("Search field, empty and with text"), sheet));
    right->addWidget(new SearchField(QStringLiteral("Search locked apps..."), sheet));
    auto* typed = new SearchField(QStringLiteral("Search locked files & folders..."), sheet);
    typed->setText(QStringLiteral("tax"));
    right->addWidget(typed);

    right->addWidget(caption(QStringLiteral("Cards: plain with a row, dashed drop zone"), sheet));
    auto* card = new CardFrame(13, sheet);
    auto* cardRow = new QHBoxLayout(card);
    cardRow->setContentsMargins(14, 14, 14, 14);
    cardRow->setSpacing(14);
    auto* icon = new SymbolView(QStringLiteral("lock.doc.fill"), 24, &OmbrelBrand::accentSoft, card);
    icon->setFrameSize(QSize(36, 24));
    cardRow->addWidget(icon);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(3);
    texts->addWidget(TextStyles::label(QStringLiteral("Tax Return 2023.pdf"),
                                       TextStyles::font(Style::body, QFont::DemiBold), &OmbrelBrand::primaryText,
                                       card));
    texts->addWidget(TextStyles::label(QStringLiteral("Locked • AES-256-GCM (.qkeep)"),
                                       TextStyles::font(Style::caption), &OmbrelBrand::accentSoft, card));
    cardRow->addLayout(texts, 1);
    cardRow->addWidget(new KitButton(QStringLiteral("Unlock"), QStringLiteral("touchid"),
                                     ButtonStyles::prominent(ControlSize::small), card));
    right->addWidget(card);
    auto* drop = new CardFrame(11, sheet);
    drop->setStroke(&OmbrelBrand::cardStroke, 1.2, {6, 4});
    drop->setClickable(true);
    auto* dropRow = new QHBoxLayout(drop);
    dropRow->setContentsMargins(14, 11, 14, 11);
    dropRow->setSpacing(10);
    dropRow->addWidget(new SymbolView(QStringLiteral("tray.and.arrow.down.fill"), 14, &OmbrelBrand::accentSoft, drop));
    dropRow->addWidget(TextStyles::label(QStringLiteral("Drag & drop any file or folder here"),
                                         TextStyles::system(12, QFont::Medium), &OmbrelBrand::mutedText, drop),
                       1);
    right->addWidget(drop);

    right->addWidget(caption(QStringLiteral("Relative time (on the store's clock)"), sheet));
    auto* since = TextStyles::label(QString(), TextStyles::font(Style::caption), &OmbrelBrand::subtleText, sheet);
    VaultStore& store = context.store;
    const Timestamp moment = store.nowTick().addingSeconds(-125);
    RelativeTime::follow(since, store, [&store, moment] { return RelativeTime::text(moment, store.nowTick()); });
    right->addWidget(since);
    right->addStretch(1);
    return sheet;
}

QWidget* containersSheet(ShotContext& context) {
    auto* sheet = new QWidget;
    auto* header =
        new ScreenHeader(QStringLiteral("Screen Header"),
                         QStringLiteral("The title in title-2 bold over a caption subtitle; actions at the end."));
    header->addAction(new KitButton(QStringLiteral("Clear Log"), ButtonStyles::bordered(), header));
    header->addAction(new KitButton(QStringLiteral("New Vault"), QStringLiteral("folder.badge.plus"),
                                    ButtonStyles::prominent(), header));
    QVBoxLayout* column = header->frame(sheet);
    context.store.setStatusBanner(QStringLiteral("Could not lock Tax Files: close open files first."));
    column->addWidget(new StatusBannerRow(context.store, sheet));
    auto* split = new QHBoxLayout;
    auto* empty = new EmptyStateView(
        QStringLiteral("clock.arrow.circlepath"), QStringLiteral("No Activity Yet"),
        QStringLiteral("App unlock attempts, intruder photos, and file lock events appear here."), sheet);
    empty->setAction(QStringLiteral("Add Application"));
    split->addWidget(empty, 1);
    auto* list = new CardList(sheet);
    list->setSpacing(8);
    auto* events = new AuditEventsModel(context.store, list);
    list->setModel(events, [events](const QModelIndex& index) {
        const AuditEvent& event = events->record(index.row());
        auto* card = new CardFrame(11);
        auto* line = new QHBoxLayout(card);
        line->setContentsMargins(12, 12, 12, 12);
        line->setSpacing(12);
        auto* icon =
            new SymbolView(AuditEventsModel::symbolFor(event.kind), 16, AuditEventsModel::colorFor(event.kind), card);
        icon->setFrameSize(QSize(24, 16));
        line->addWidget(icon);
        auto* texts = new QVBoxLayout;
        texts->setSpacing(2);
        texts->addWidget(TextStyles::label(event.targetName, TextStyles::font(Style::body, QFont::DemiBold),
                                           &OmbrelBrand::primaryText, card));
        texts->addWidget(
            TextStyles::label(event.detail, TextStyles::font(Style::caption), &OmbrelBrand::mutedText, card));
        line->addLayout(texts, 1);
        line->addWidget(TextStyles::label(index.data(AuditEventsModel::RelativeTimeRole).toString(),
                                          TextStyles::font(Style::caption), &OmbrelBrand::subtleText, card));
        return card;
    });
    split->addWidget(list, 1);
    column->addLayout(split, 1);
    return sheet;
}

QWidget* symbolsSheet(ShotContext&) {
    auto* sheet = new QWidget;
    auto* grid = new QGridLayout(sheet);
    grid->setContentsMargins(18, 18, 18, 18);
    grid->setHorizontalSpacing(14);
    grid->setVerticalSpacing(8);
    constexpr int columns = 4;
    int index = 0;
    for (const SymbolIcons::Symbol& symbol : SymbolIcons::table()) {
        auto* cell = new QHBoxLayout;
        cell->setSpacing(8);
        const QString name = QString::fromLatin1(symbol.name);
        cell->addWidget(new SymbolView(name, 22, &OmbrelBrand::accentSoft, sheet));
        cell->addWidget(new SymbolView(name, 14, &OmbrelBrand::mutedText, sheet));
        cell->addWidget(TextStyles::label(name, TextStyles::font(Style::caption), &OmbrelBrand::primaryText, sheet), 1);
        grid->addLayout(cell, index / columns, index % columns);
        ++index;
    }
    return sheet;
}

const Shot controls("kit-controls", QSize(1000, 560), &controlsSheet);
const Shot containers("kit-containers", QSize(900, 460), &containersSheet);
const Shot symbols("kit-symbols", QSize(1000, 420), &symbolsSheet);

} // namespace
