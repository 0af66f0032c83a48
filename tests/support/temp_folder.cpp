/*
 * Provides per-test scratch folders and small file helpers. TempFolder makes a randomly named
 * folder under the temporary directory and deletes it on destruction; in between, files are
 * written or fixtures copied from the test data folder into it. The free functions read whole
 * files and list folder names.
 */
#include "support/temp_folder.h"

#include <fstream>
#include <random>
#include <set>
#include <sstream>
#include <utility>

namespace fs = std::filesystem;

namespace testsupport {

TempFolder::TempFolder() {
    std::random_device rd;
    // Two random numbers make it unlikely that tests running in parallel pick the same name.
    m_path = fs::temp_directory_path() /
             ("malvoren-test-" + std::to_string(rd()) + std::to_string(rd()));
    fs::create_directories(m_path);
}

TempFolder::~TempFolder() {
    std::error_code ec;
    // The error_code overload keeps the destructor from throwing when removal fails.
    fs::remove_all(m_path, ec);
}

fs::path TempFolder::Write(std::string_view name, std::string_view bytes) const {
    const fs::path p = m_path / name;
    // A name may include subfolders, such as "skins/a.xml", which are created first.
    fs::create_directories(p.parent_path());
    std::ofstream out(p, std::ios::binary);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return p;
}

fs::path TempFolder::CopyFixture(std::string_view relative, std::string_view as) const {
    const fs::path from = DataPath(relative);
    // An empty `as` keeps the fixture's own file name.
    const fs::path to = m_path / (as.empty() ? from.filename() : fs::path(as));
    fs::create_directories(to.parent_path());
    // overwrite_existing lets a test copy a fixture over a file it has already placed there.
    fs::copy_file(from, to, fs::copy_options::overwrite_existing);
    return to;
}

std::string ReadAll(const fs::path& path) {
    // A missing file leaves the stream unopened, so nothing is copied and the result is empty
    // text.
    std::ifstream in(path, std::ios::binary);
    std::ostringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

std::set<std::string> FolderNames(const fs::path& folder) {
    std::set<std::string> names;
    // directory_iterator never lists "." or "..", and it throws when the folder is missing.
    for (const auto& entry : fs::directory_iterator(folder))
        names.insert(entry.path().filename().string());
    return names;
}

std::vector<std::string> HiddenNames(const fs::path& folder) {
    std::vector<std::string> hidden;
    for (const auto& entry : fs::directory_iterator(folder)) {
        std::string name = entry.path().filename().string();
        if (name.starts_with("."))
            hidden.push_back(std::move(name));
    }
    return hidden;
}

fs::path DataPath(std::string_view relative) {
    // MALVOREN_TEST_DATA_DIR comes from the preprocessor, so fixtures are found whatever the
    // working directory is.
    return fs::path(MALVOREN_TEST_DATA_DIR) / relative;
}

}  // namespace testsupport
