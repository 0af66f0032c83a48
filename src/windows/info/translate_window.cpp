#include "windows/info/translate_window.h"

#include "app/file_types.h"
#include "app/language.h"
#include "app/resources.h"
#include "kit/buttons/ui_button.h"
#include "kit/buttons/variables_buttons.h"
#include "messages/line_terminator.h"
#include "platform/base/exceptions.h"
#include "platform/base/text.h"
#include "platform/files/atomic_file.h"
#include "platform/files/folderitem.h"
#include "platform/pictures/graphics.h"
#include "platform/process/application.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/keys.h"
#include "platform/widgets/label.h"
#include "platform/widgets/listbox.h"
#include "platform/widgets/textfield.h"
#include "windows/layout/stored_layout.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <system_error>
#include <utility>

namespace {

using translatetable::kEnglishColumn;
using translatetable::kKeyColumn;
using translatetable::kTranslationColumn;

// Makes the user's own language folder where it is missing; says why it cannot hold a new file
// (it cannot be made, or written), or nothing when it can.
std::optional<std::string> WhyOwnFolderUnwritable(const std::filesystem::path& own) {
    std::error_code ec;
    std::filesystem::create_directories(own, ec);
    if (ec)
        return ec.message();
    if (::access(own.c_str(), W_OK | X_OK) != 0)
        return std::error_code(errno, std::generic_category()).message();
    return std::nullopt;
}

std::string HomeFolder() {
    const char* home = std::getenv("HOME");
    return home && *home ? home : "/";
}

// Open and Save start in the user's own language folder, which the program lists beside the
// shipped languages: the program's folder may not be the user's to write (an installed copy).
// A folder that cannot be made starts them in the home folder; `why` then says why.
platform::FileDialogSpec LanguageFileDialog(std::optional<std::string>* why = nullptr) {
    platform::FileDialogSpec spec;
    const platform::FolderItem own = platform::UserLanguagesFolder();
    const std::optional<std::string> problem = WhyOwnFolderUnwritable(own.Path());
    spec.initialFolder = problem ? HomeFolder() : own.Path().string();
    if (why)
        *why = problem;
    spec.filter = FileTypes1::Lng().Filter();
    spec.filterName = FileTypes1::Lng().Name;
    return spec;
}

}  // namespace

Translate_Window::Translate_Window()
    : platform::Window(Frame::Document) {
}

Translate_Window& Translate_Window::Instance() {
    return platform::Instance<Translate_Window>();
}

void Translate_Window::ShowTranslate(platform::Window* parent) {
    Instance().ShowModalWithin(parent);
}

void Translate_Window::Layout() {
    setObjectName("Translate_Window");
    SetTitle("Translate");
    SetWidth(540);
    SetHeight(343);
    SetResizeable(true);
    setMinimumSize(64, 64);
    setMaximumSize(32000, 32000);

    m_listbox1 = &AddControl<platform::Listbox>(
        this,
        [](platform::Listbox& l) {
            layout::Place(l, "Listbox1", {20, 45, 500, 244}, 0);
            l.LockRight = true;
            l.LockBottom = true;
            l.SetColumnCount(3);
            l.SetColumnWidths("0,50%,50%");
            l.SetHasHeading(true);
            l.SetHeading(kKeyColumn, "Value");
            l.SetHeading(kEnglishColumn, "English");
            l.SetHeading(kTranslationColumn, "...");
            l.SetHelpTag("Click on a cell to see its contents");
            l.SetGridLinesHorizontal(1);
            l.SetGridLinesVertical(1);
            l.SetScrollBarHorizontal(true);
            l.SetScrollBarVertical(true);
            l.SetColumnsResizable(true);
        },
        [this](platform::Listbox& l) {
            l.Open = [this] { Listbox1_Open(); };
            l.CellClick = [this](int row, int column, int, int) {
                return Listbox1_CellClick(row, column);
            };
            l.HeaderPressed = [](int) { return false; };
            l.CellBackgroundPaint = [this](platform::Graphics& g, int row, int column) {
                return Listbox1_CellBackgroundPaint(g, row, column);
            };
            l.MouseMove = [this](int x, int y) { Listbox1_MouseMove(x, y); };
            l.MouseDown = [this](int x, int y) { return Listbox1_MouseDown(x, y); };
            l.CellKeyDown = [this](int row, int column, const std::string& key) {
                return Listbox1_CellKeyDown(row, column, key);
            };
            l.CellLostFocus = [this](int row, int column) { Listbox1_CellLostFocus(row, column); };
        });
    m_staticText1 = &AddControl<platform::Label>(this, [](platform::Label& l) {
        layout::Place(l, "StaticText1", {20, 13, 204, 20}, 0);
        l.SetText("Language (in your own language)");
        l.SetTextColor({0, 0, 0});
    });
    m_langEditField = &AddControl<platform::TextField>(
        this,
        [](platform::TextField& f) {
            layout::Place(f, "LangEditField", {236, 12, 96, 22}, 0);
            f.SetBorder(true);
            f.SetTextColor({0, 0, 0});
            f.SetBackColor({0xFF, 0xFF, 0xFF});
        },
        [this](platform::TextField& f) {
            f.TextChange = [this, &f] {
                m_listbox1->SetHeading(kTranslationColumn,
                                       translatetable::TranslationHeading(f.Text()));
            };
        });
    m_saveLangPushButton = &AddControl<UI_Button>(
        this,
        [](UI_Button& b) {
            layout::Place(b, "SaveLangPushButton", {440, 301, 80, 22}, 0);
            b.LockLeft = false;
            b.LockTop = false;
            b.LockRight = true;
            b.LockBottom = true;
            b.SetCaption("Save");
        },
        [this](UI_Button& b) {
            b.Open = [&b] {
                b.SetAcceptFocus(false);
                b.SetCaption(Language::Lng("Save"));
                // Fitted to its caption by the kit's rule: a long one is cut and becomes the
                // help tag.
                Variables::fixWidth(b, true, 0, 80);
            };
            b.Action = [this] { SaveLangPushButton_Action(); };
        });
    m_openLangPushButton = &AddControl<UI_Button>(
        this,
        [](UI_Button& b) {
            layout::Place(b, "OpenLangPushButton", {440, 12, 80, 22}, 0);
            b.LockLeft = false;
            b.LockRight = true;
            b.SetCaption("Open");
        },
        [this](UI_Button& b) {
            b.Open = [&b] {
                b.SetAcceptFocus(false);
                b.SetCaption(Language::Lng("Open"));
            };
            b.Action = [this] { OpenLangPushButton_Action(); };
        });
}

bool Translate_Window::IsHeader(int row) const {
    return std::find(m_headers.begin(), m_headers.end(), row) != m_headers.end();
}

void Translate_Window::Listbox1_Open() {
    platform::Listbox& list = *m_listbox1;
    list.SetColumnResizable(kKeyColumn, false);
    for (int column = 0; column < 3; ++column)
        list.SetColumnSortDirection(column, 0);
    const translatetable::Table table = translatetable::FromReference(resources::en());
    m_headers = table.headers;
    m_referenceEnglish.clear();
    for (const translatetable::Row& row : table.rows) {
        list.AddRow(row.key);
        list.SetCell(list.LastIndex(), kEnglishColumn, row.english);
        m_referenceEnglish.push_back(row.referenceEnglish);
    }
    for (const std::int32_t header : m_headers) {
        if (header < 0 || header >= list.RowCount())
            continue;
        for (int column = 0; column < 3; ++column)
            list.SetCellBold(header, column, true);
    }
    list.SetScrollBarHorizontal(true);
}

translatetable::Table Translate_Window::CurrentTable() const {
    translatetable::Table table;
    table.headers = m_headers;
    for (int row = 0; row < m_listbox1->RowCount(); ++row) {
        const auto at = static_cast<std::size_t>(row);
        std::string english = m_listbox1->Cell(row, kEnglishColumn);
        std::string reference = at < m_referenceEnglish.size() ? m_referenceEnglish[at] : english;
        table.rows.push_back({m_listbox1->Cell(row, kKeyColumn), std::move(english),
                              m_listbox1->Cell(row, kTranslationColumn), std::move(reference)});
    }
    return table;
}

void Translate_Window::EditTranslation(int row) {
    m_listbox1->SetCellType(row, kTranslationColumn, platform::Listbox::kTypeEditable);
    m_listbox1->EditCell(row, kTranslationColumn);
}

bool Translate_Window::Listbox1_CellClick(int row, int column) {
    if (column != kTranslationColumn)
        return false;
    if (IsHeader(row))
        return true;
    EditTranslation(row);
    return false;
}

bool Translate_Window::Listbox1_CellKeyDown(int row, int column, const std::string& key) {
    m_textHasChanged = true;
    if (key != std::string(1, platform::keycode::kTab))
        return false;
    const translatetable::TabMove move = translatetable::TabFrom(CurrentTable(), row, column);
    if (move.editRow)
        EditTranslation(*move.editRow);
    return move.handled;
}

void Translate_Window::Listbox1_CellLostFocus(int row, int column) {
    if (m_listbox1->CellType(row, column) != platform::Listbox::kTypeEditable)
        return;
    const std::string translation = m_listbox1->Cell(row, column);
    if (translation.empty() || column < 1)
        return;
    const std::string english = m_listbox1->Cell(row, column - 1);
    // The editor's own boxes: when one is answered the keyboard comes back to the editor, to the
    // cell the editing moved on to, not to the main window.
    for (const std::string& message : translatetable::CheckTranslation(english, translation))
        platform::MsgBox(message, this);
}

bool Translate_Window::Listbox1_CellBackgroundPaint(platform::Graphics& g, int row, int) {
    try {
        if (row < 0 || row >= m_listbox1->RowCount())
            return false;
        const auto at = static_cast<std::size_t>(row);
        const translatetable::Row cells{
            m_listbox1->Cell(row, kKeyColumn), m_listbox1->Cell(row, kEnglishColumn),
            m_listbox1->Cell(row, kTranslationColumn),
            row >= 0 && at < m_referenceEnglish.size() ? m_referenceEnglish[at] : std::string()};
        if (const auto color = translatetable::RowColor(cells, IsHeader(row), m_fileOpened)) {
            g.ForeColor = *color;
            g.FillRect(0, 0, g.Width(), g.Height());
        }
    } catch (const std::exception&) {
        // A background that cannot be drawn keeps what was drawn so far.
    }
    return false;
}

bool Translate_Window::Listbox1_MouseDown(int x, int y) {
    try {
        m_listbox1->SetHelpTag(
            m_listbox1->Cell(m_listbox1->RowFromXY(x, y), m_listbox1->ColumnFromXY(x, y)));
    } catch (const platform::OutOfBoundsException&) {
        // Outside the rows and the columns the help tag stays.
    }
    return false;
}

void Translate_Window::Listbox1_MouseMove(int x, int y) {
    if (m_listbox1->HelpTag().find('\t') != std::string::npos)
        m_listbox1->SetHelpTag("Click on a cell to see its' contents");
    const int row = m_listbox1->RowFromXY(x, y);
    const int column = m_listbox1->ColumnFromXY(x, y);
    if (row < 0 || column == kKeyColumn || column == kEnglishColumn)
        return;
    m_listbox1->SetMouseCursor(IsHeader(row) ? platform::SystemCursor::StandardPointer
                                             : platform::SystemCursor::IBeam);
}

void Translate_Window::SaveLangPushButton_Action() {
    // A cell still being edited (the button takes no focus, so pressing it ends no editing)
    // holds what the user typed last: it goes into the table first, and its checks warn as at
    // any end of an editing. Once they are answered, the save goes on with it.
    m_listbox1->FinishEditing();
    const std::string typed = m_langEditField->Text();
    if (platform::Trim(typed).empty()) {
        platform::MsgBox("Please enter a language name", this);
        m_langEditField->SetFocus();
        return;
    }
    std::optional<std::string> unwritable;
    platform::FileDialogSpec spec = LanguageFileDialog(&unwritable);
    const std::filesystem::path own = platform::UserLanguagesFolder().Path();
    if (unwritable) {
        // Said before the dialog: otherwise it opens elsewhere without a word, and the user
        // looks for the language in the folder the guide names.
        platform::MsgBox("Your language folder " + own.string() + " cannot be written (" +
                             *unwritable + ")." + Variables::RC + "The language is saved in " +
                             spec.initialFolder +
                             " instead, or where you choose; the list of languages offers it "
                             "until the tool quits.",
                         this);
    }
    spec.suggestedName = translatetable::SuggestedFileName(typed);
    spec.parent = this;
    const std::optional<std::string> chosen = platform::CurrentDialogs().GetSaveFile(spec);
    if (!chosen)
        return;
    // The loader lists ".lng" files only.
    const std::string path = translatetable::SuggestedFileName(*chosen);
    const std::string text = translatetable::LanguageFileText(
        translatetable::LanguageFileLines(CurrentTable(), typed), Variables::RC);
    try {
        platform::WriteFileAtomic(path, text);
    } catch (const platform::FileWriteException& failure) {
        platform::MsgBox(
            "Unable to save the language file " + failure.Path() + Variables::RC + failure.Reason(),
            this);
        return;
    }
    m_fileOpened = true;
    m_textHasChanged = false;
    // The settings' list of languages offers the new file from now on, not from the next start,
    // also when it lies outside the folders that the list is made from.
    if (std::filesystem::path(path).parent_path().lexically_normal() != own.lexically_normal())
        Language::SavedElsewhere.emplace_back(path);
    Language::AvailableLang.clear();
    Language::SearchAvailableLang();
}

void Translate_Window::OpenLangPushButton_Action() {
    platform::FileDialogSpec spec = LanguageFileDialog();
    spec.title = "Select a language file";
    spec.actionCaption = Language::Lng("Open");
    spec.cancelCaption = Language::Lng("Cancel");
    spec.parent = this;
    const std::optional<std::string> chosen = platform::CurrentDialogs().GetOpenFile(spec);
    if (!chosen)
        return;
    SetMouseCursor(platform::SystemCursor::Wait);
    translatetable::OpenedFile file;
    try {
        // Read and parse the whole file before the table changes: a file that cannot be read
        // costs nothing of the work in the table.
        file = translatetable::ReadLanguageFile(
            platform::ReadFileBytes(*chosen, Language::kMaxLanguageBytes));
    } catch (const platform::RuntimeException& failure) {
        SetMouseCursor(platform::SystemCursor::StandardPointer);
        platform::MsgBox(
            "Unable to open the language file " + *chosen + Variables::RC + failure.what(), this);
        return;
    }
    translatetable::Table table = CurrentTable();
    translatetable::ApplyOpenedFile(table, file);
    for (int row = 0; row < m_listbox1->RowCount(); ++row)
        m_listbox1->SetCell(row, kTranslationColumn,
                            table.rows[static_cast<std::size_t>(row)].translation);
    if (file.name)
        m_langEditField->SetText(*file.name);
    m_fileOpened = true;
    SetMouseCursor(platform::SystemCursor::StandardPointer);
    m_listbox1->Refresh();
}

bool Translate_Window::Event_CancelClose(bool appQuitting) {
    // The question has no title, not even the tool's name that other untitled boxes show.
    if (m_textHasChanged &&
        !platform::YesNoBox("You have changed some values without saving them." + Variables::RC +
                                Variables::RC + "Do you really want to close the window?",
                            platform::kBlankTitle, platform::DefaultAnswer::No, this))
        return true;
    return platform::Window::Event_CancelClose(appQuitting);
}
