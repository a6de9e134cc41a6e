#pragma once
// The recovered tree is made under the destination without ever following a
// symbolic link: each folder is opened component by component from the
// destination's own descriptor with O_NOFOLLOW (missing ones made with
// mkdirat), and files are created relative to their folder with O_EXCL. A
// link found in the destination, planted there or left by an earlier run,
// is a name taken like any other, never a way out of it.
#include <cerrno>
#include <string>
#include <vector>

class DestinationFolder {
public:
    DestinationFolder() = default;
    // The folder at `path`, the destination itself: made when missing, and
    // a link there is followed (the user chose it).
    explicit DestinationFolder(const std::string& path);
    // base/names[0]/names[1]/..., each made when missing; none may be a link.
    DestinationFolder(const DestinationFolder& base, std::vector<std::string>::const_iterator first,
                      std::vector<std::string>::const_iterator last);
    ~DestinationFolder();
    DestinationFolder(DestinationFolder&& other) noexcept;
    DestinationFolder& operator=(DestinationFolder&& other) noexcept;
    DestinationFolder(const DestinationFolder&) = delete;
    DestinationFolder& operator=(const DestinationFolder&) = delete;

    bool Ok() const { return m_fd >= 0; }
    int Fd() const { return m_fd; }
    // The same folder through a descriptor of its own.
    DestinationFolder Duplicate() const;
    // Why opening failed: an entry that is not a folder (a link, a file)
    // holds the name, or anything else.
    bool NameTaken() const { return m_error == ELOOP || m_error == ENOTDIR; }
    // An entry of this name exists: a file, a folder, a link or anything else.
    bool Holds(const std::string& name) const;
    // A new file under a temporary name (returned in `temporary`), open for
    // writing (mode 0644), or -1. A file is written whole under that name and
    // only then takes its own (Commit), so an interrupted run never leaves a
    // cut file under a name a later run would take for the file itself.
    int CreateTemporary(std::string& temporary) const;
    // Gives the temporary file its name. With `replace` an entry of that name
    // that is not a folder is replaced (a link itself, never what it points
    // to); without, an existing entry is left alone and the call fails.
    bool Commit(const std::string& temporary, const std::string& name, bool replace) const;
    void Remove(const std::string& temporary) const;
    // A folder holds the name.
    bool HoldsFolder(const std::string& name) const;

private:
    int m_fd = -1;
    int m_error = 0;
};
