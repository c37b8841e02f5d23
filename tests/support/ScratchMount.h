#pragma once

#include <QByteArray>
#include <QString>
#include <QTemporaryDir>

#include <memory>
#include <vector>

// A real file system mounted over a (still empty) folder for the life of the object, as
// users meet them: an overlay (containers, live systems) or NTFS through FUSE (ntfs-3g, on a
// loop image), or ext4 with 128-byte inodes ("ext4-128", no birth times). Mounting needs root and the tools; mounted()
// says whether it worked and whyNot() why not, for a QSKIP.
class ScratchMount {
public:
    ScratchMount(const QByteArray& kind, const QString& on);
    ~ScratchMount();
    ScratchMount(const ScratchMount&) = delete;
    ScratchMount& operator=(const ScratchMount&) = delete;

    bool mounted() const { return mounted_; }
    QByteArray whyNot() const { return whyNot_; }

    // ntfs-3g: unmounts the file system and mounts it again over the same folder, after
    // another mount has taken the device number it had (as a USB disk unplugged and
    // plugged in again meets it), so that it comes back under a new one. False (whyNot()
    // says why) when that could not be done.
    bool remountUnderANewDeviceNumber();

private:
    QByteArray kind_;
    QByteArray on_;
    QTemporaryDir layers_;
    std::vector<std::unique_ptr<QTemporaryDir>> numberHolders_; // mounts that took our old device numbers
    bool mounted_ = false;
    QByteArray whyNot_;
};
