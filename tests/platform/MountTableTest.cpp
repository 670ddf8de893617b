/*
 * Checks how a mount table turns into the volumes shown to a user, and the parsing beneath that.
 * SysfsFixture writes a fake device tree and a mount table into a temporary folder, and
 * MountTableTest fills it with a fixed set of disks before each test. The tests then write mount
 * lines, query a MountTable pointed at those paths and compare its answers. The last ones call the
 * field decoding, line parsing and path look-up functions directly on strings, without a fixture.
 */
#include "platform/MountTable.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

namespace qv {
namespace {

namespace fs = std::filesystem;

// A fake /sys and /dev laid out like the kernel's: devices under devices/, reached through
// relative links from dev/block/MAJ:MIN and class/block/NAME.
class SysfsFixture {
public:
    SysfsFixture() {
        // mkdtemp overwrites the X characters in place, so the template has to be a writable array
        // and not a string literal.
        char templ[] = "/tmp/qv-mounttable-XXXXXX";
        root_ = ::mkdtemp(templ);
        fs::create_directories(sysfs());
        fs::create_directories(dev());
    }
    ~SysfsFixture() {
        // The error_code overload reports a failed removal instead of throwing, which would end
        // the program if it left a destructor.
        std::error_code ec;
        fs::remove_all(root_, ec);
    }

    fs::path sysfs() const { return root_ / "sys"; }
    fs::path dev() const { return root_ / "dev"; }
    fs::path mountInfo() const { return root_ / "mountinfo"; }

    // A whole disk at devices/<devicePath>/<disk> with one partition <disk><partition>.
    void addDisk(const std::string& devicePath, const std::string& disk, const std::string& partition,
                 const std::string& partitionDevice, bool removable) {
        // A second call with the same disk adds another partition beside the first, as SetUp does
        // for sda. It also rewrites the disk's removable flag, so the last call decides it.
        fs::path diskDir = sysfs() / "devices" / devicePath / disk;
        fs::path partDir = diskDir / partition;
        fs::create_directories(partDir);
        // The flag lies in the disk's folder and not in the partition's, so code that starts from
        // a partition has to go up one level to find it.
        write(diskDir / "removable", removable ? "1\n" : "0\n");
        write(partDir / "partition", "1\n");
        link(partDir, "dev/block/" + partitionDevice);
        link(partDir, "class/block/" + partition);
        // An empty regular file serves as the device node, since creating a real block device
        // needs privileges.
        write(dev() / partition, "");
    }

    // A device-mapper device built on the given partition folders (paths under devices/).
    void addMapper(const std::string& name, const std::string& device, const std::string& mapperName,
                   const std::vector<std::string>& slaves) {
        fs::path dir = sysfs() / "devices/virtual/block" / name;
        fs::create_directories(dir / "slaves");
        write(dir / "removable", "0\n");
        // Each slave link is named after the partition, and its target is relative to the slaves
        // folder. Following it leads to the underlying disk's device path, the only place where a
        // mapper device reveals the bus it hangs on.
        for (const std::string& slave : slaves)
            fs::create_directory_symlink(fs::relative(sysfs() / "devices" / slave, dir / "slaves"),
                                         dir / "slaves" / fs::path(slave).filename());
        link(dir, "dev/block/" + device);
        link(dir, "class/block/" + name);
        write(dev() / name, "");
        fs::create_directories(dev() / "mapper");
        // The name in the mount table is /dev/mapper/luks-usb, for example, while sysfs knows the
        // device as dm-0. This link joins the two.
        fs::create_symlink("../" + name, dev() / "mapper" / mapperName);
    }

    void writeMountInfo(const std::string& text) const { write(mountInfo(), text); }

    // A /dev/disk/by-label link, named as udev names it, to the device node `device`.
    void addLabel(const std::string& linkName, const std::string& device) const {
        fs::create_directories(dev() / "disk" / "by-label");
        // Two levels up from disk/by-label is the dev folder itself, so the link ends at the node
        // that addDisk or addMapper wrote.
        fs::create_symlink("../../" + device, dev() / "disk" / "by-label" / linkName);
    }

    // Each call builds a new MountTable over the same paths, so a test can rewrite the mount table
    // and query again.
    MountTable table() const {
        return MountTable(
            {.mountInfo = mountInfo().string(), .sysfs = sysfs().string(), .dev = dev().string()});
    }

private:
    static void write(const fs::path& path, const std::string& text) {
        std::ofstream(path, std::ios::binary) << text;
    }
    // The target is written relative to the link's own folder: dev/block/8:1 gets a text beginning
    // ../../devices/. An existing link makes the creation throw, so a device number or partition
    // name can be added only once per fixture.
    void link(const fs::path& target, const std::string& at) const {
        fs::path linkPath = sysfs() / at;
        fs::create_directories(linkPath.parent_path());
        fs::create_directory_symlink(fs::relative(target, linkPath.parent_path()), linkPath);
    }

    fs::path root_;
};

constexpr auto internal = VolumeLocation::internal;
constexpr auto external = VolumeLocation::external;
constexpr auto network = VolumeLocation::network;

// GoogleTest constructs a new object for each test, so labels and mount lines from one test never
// reach the next.
class MountTableTest : public ::testing::Test {
protected:
    void SetUp() override {
        fixture.addDisk("pci0000:00/0000:00:1d.0/0000:3d:00.0/nvme/nvme0", "nvme0n1", "nvme0n1p2", "259:2",
                        false);
        fixture.addDisk("pci0000:00/0000:00:17.0/ata1/host0/target0:0:0/0:0:0:0/block", "sda", "sda1", "8:1",
                        false);
        fixture.addDisk("pci0000:00/0000:00:17.0/ata1/host0/target0:0:0/0:0:0:0/block", "sda", "sda2", "8:2",
                        false);
        // The removable flag is off, as it is for many USB hard disks, so only the usb part of the
        // device path can mark this disk as external.
        fixture.addDisk("pci0000:00/0000:00:14.0/usb2/2-1/2-1:1.0/host6/target6:0:0/6:0:0:0/block", "sdb",
                        "sdb1", "8:17", false);
        // A card reader on the internal SATA bus: only its removable flag tells.
        fixture.addDisk("pci0000:00/0000:00:17.0/ata2/host1/target1:0:0/1:0:0:0/block", "sdc", "sdc1", "8:33",
                        true);
        fixture.addDisk("pci0000:00/0000:00:14.0/usb3/3-2/3-2:1.0/host7/target7:0:0/7:0:0:0/block", "sdg",
                        "sdg1", "8:97", false);
        // This card has neither the flag nor a USB path; the mmc part of its device path is what
        // is left to tell.
        fixture.addDisk("pci0000:00/0000:00:1c.0/0000:02:00.0/mmc_host/mmc0/mmc0:0001/block", "mmcblk0",
                        "mmcblk0p1", "179:1", false);
        // An encrypted volume on the USB disk sdg, and one on the internal disk.
        fixture.addMapper(
            "dm-0", "253:0", "luks-usb",
            {"pci0000:00/0000:00:14.0/usb3/3-2/3-2:1.0/host7/target7:0:0/7:0:0:0/block/sdg/sdg1"});
        fixture.addMapper("dm-1", "253:1", "luks-home",
                          {"pci0000:00/0000:00:17.0/ata1/host0/target0:0:0/0:0:0:0/block/sda/sda2"});
    }

    // Replaces the whole mount table before reading it, so earlier lines do not add up.
    std::vector<MountedVolume> volumesOf(const std::string& mountInfo) {
        fixture.writeMountInfo(mountInfo);
        return fixture.table().volumes();
    }

    SysfsFixture fixture;
};

// One line of the mount table with the volume it should produce. The mount point and name stay
// empty for a line that must not be listed.
struct Row {
    std::string line;
    // Absent when the mount must not be listed.
    std::optional<VolumeLocation> location;
    std::string mountPoint = {};
    std::string name = {};
};

TEST_F(MountTableTest, ListsTheVolumesAUserWouldRecogniseWithTheirLocation) {
    // Locations follow from the device numbers. 253:0 leads through its slave to sdg1 on USB and
    // is external, while 253:1 leads to sda2 on SATA and is internal. The btrfs number 0:70 has no
    // entry in the fake sysfs, so /data can only be placed by its source, /dev/sda2. Device 8:81
    // is not there either, and its volume counts as external.
    const std::vector<Row> rows = {
        {"22 28 0:21 / /proc rw - proc proc rw", {}},
        {"23 28 0:22 / /sys rw - sysfs sysfs rw", {}},
        {"24 28 0:6 / /dev rw - devtmpfs udev rw,size=100k", {}},
        {"25 23 0:23 / /sys/fs/cgroup rw - cgroup2 cgroup2 rw", {}},
        {"28 1 259:2 / / rw,relatime shared:1 - ext4 /dev/nvme0n1p2 rw,errors=remount-ro", internal, "/",
         "/"},
        {"30 28 0:25 / /run rw shared:5 - tmpfs tmpfs rw", {}},
        {"31 30 0:26 / /run/user/1000 rw shared:6 - tmpfs tmpfs rw", {}},
        {"32 31 0:27 / /run/user/1000/gvfs rw - fuse.gvfsd-fuse gvfsd-fuse rw", {}},
        {"33 28 259:1 / /boot rw - ext4 /dev/nvme0n1p1 rw", {}},
        {"34 33 259:3 / /boot/efi rw - vfat /dev/nvme0n1p3 rw", {}},
        {"35 28 8:1 / /home rw shared:2 master:1 - ext4 /dev/sda1 rw", internal, "/home", "home"},
        {"40 28 7:0 / /snap/core/123 ro - squashfs /dev/loop0 ro", {}},
        {"41 28 0:40 / /var/lib/docker/overlay2/x/merged rw - overlay overlay rw,lowerdir=/a", {}},
        {"42 28 0:41 / /tmp rw - tmpfs tmpfs rw", {}},
        {"50 28 8:17 / /media/u/STICK rw,nosuid - vfat /dev/sdb1 rw", external, "/media/u/STICK", "STICK"},
        // The same device a second time.
        {"51 28 8:17 / /mnt/stick-again rw - vfat /dev/sdb1 rw", {}},
        // A folder of a device mounted nowhere else: still only a bind mount.
        {"52 28 8:49 /u/projects /srv/projects rw - ext4 /dev/sdd1 rw", {}},
        {"53 28 0:50 / /mnt/nas rw - nfs4 server:/export rw,vers=4.2", network, "/mnt/nas", "nas"},
        {"54 28 0:51 / /mnt/share rw - cifs //server/share rw", network, "/mnt/share", "share"},
        {"55 30 8:33 / /run/media/u/CARD rw - exfat /dev/sdc1 rw", external, "/run/media/u/CARD", "CARD"},
        {"56 28 253:0 / /media/u/My\\040Disk rw - ext4 /dev/mapper/luks-usb rw", external, "/media/u/My Disk",
         "My Disk"},
        {"57 28 253:1 / /srv/vault rw - ext4 /dev/mapper/luks-home rw", internal, "/srv/vault", "vault"},
        {"58 28 0:60 / /mnt/vm rw - virtiofs share rw", external, "/mnt/vm", "vm"},
        {"59 28 179:1 / /media/u/SD rw - vfat /dev/mmcblk0p1 rw", external, "/media/u/SD", "SD"},
        // btrfs reports an anonymous device; its subvolume is the volume, not a bind mount.
        {"60 28 0:70 /@data /data rw - btrfs /dev/sda2 rw,ssd,subvolid=256,subvol=/@data", internal, "/data",
         "data"},
        {"61 28 0:71 / /mnt/sshfs rw - fuse.sshfs u@host: rw", network, "/mnt/sshfs", "sshfs"},
        // Mounted over: only the mount on top is reachable.
        {"62 28 8:65 / /media/u/OLD rw - ext4 /dev/sde1 rw", {}},
        {"63 62 8:81 / /media/u/OLD rw - exfat /dev/sdf1 rw", external, "/media/u/OLD", "OLD"},
    };
    std::string mountInfo;
    std::vector<MountedVolume> expected;
    for (const Row& row : rows) {
        mountInfo += row.line + "\n";
        // Expected volumes are gathered in line order and later compared as a vector, so the
        // volumes must come back in the order of the mount table.
        if (row.location)
            expected.push_back({.mountPoint = row.mountPoint,
                                .name = row.name,
                                .location = *row.location,
                                .isStartupDisk = row.mountPoint == "/"});
    }

    std::vector<MountedVolume> volumes = volumesOf(mountInfo);
    auto top = std::find_if(volumes.begin(), volumes.end(),
                            [](const MountedVolume& v) { return v.mountPoint == "/media/u/OLD"; });
    ASSERT_NE(top, volumes.end());
    // Both mounts at this place have the same path, name and location, so the type is what proves
    // that the exfat mount on top was kept and not the ext4 one below.
    EXPECT_EQ(top->fileSystemType, "exfat");
    // The rows record no file system type, so it is cleared to match the expected volumes.
    for (MountedVolume& volume : volumes)
        volume.fileSystemType.clear();
    EXPECT_EQ(volumes, expected);
}

TEST_F(MountTableTest, TheRootMountIsTheStartupDiskWhateverItsFileSystemAndRoot) {
    // Anywhere else these lines would be treated differently: an overlay is left out and an nfs4
    // mount counts as a network volume. At "/" each one is listed, and as internal.
    for (const std::string& line : std::vector<std::string>{
             "28 1 0:30 / / rw - overlay overlay rw,lowerdir=/l",
             "28 1 0:31 /@ / rw - btrfs /dev/nvme0n1p2 rw,subvol=/@",
             "28 1 0:32 / / rw - nfs4 server:/root rw",
         }) {
        SCOPED_TRACE(line);
        std::vector<MountedVolume> volumes = volumesOf(line + "\n");
        ASSERT_EQ(volumes.size(), 1u);
        EXPECT_TRUE(volumes[0].isStartupDisk);
        EXPECT_EQ(volumes[0].mountPoint, "/");
        EXPECT_EQ(volumes[0].location, internal);
    }
}

TEST_F(MountTableTest, AMountOfTheStartupDiskElsewhereIsNotASecondVolume) {
    // Both lines show the root folder of the device, so this is no bind mount of a subfolder; the
    // repeated number 259:2 is what gives the second one away.
    std::vector<MountedVolume> volumes = volumesOf("28 1 259:2 / / rw - ext4 /dev/nvme0n1p2 rw\n"
                                                   "29 28 259:2 / /mnt/root rw - ext4 /dev/nvme0n1p2 rw\n");
    ASSERT_EQ(volumes.size(), 1u);
    EXPECT_EQ(volumes[0].mountPoint, "/");
}

TEST_F(MountTableTest, TheStartupDiskIsNamedByItsFileSystemLabel) {
    // The label on the other disk makes sure the look-up matches the root's device and does not
    // just take a label it finds.
    fixture.addLabel("BACKUP", "sda1");
    fixture.addLabel("Main\\x20Disk", "nvme0n1p2");
    fixture.writeMountInfo("28 1 259:2 / / rw - ext4 /dev/nvme0n1p2 rw\n"
                           "35 28 8:1 / /home rw - ext4 /dev/sda1 rw\n");
    EXPECT_EQ(fixture.table().startupDiskLabel(), "Main Disk");

    // A root without a label, or a root that is no block device, has none.
    fixture.writeMountInfo("28 1 8:2 / / rw - ext4 /dev/sda2 rw\n");
    // Labels for sda1 and nvme0n1p2 still exist here, but none points at sda2.
    EXPECT_EQ(fixture.table().startupDiskLabel(), std::nullopt);
    fixture.writeMountInfo("28 1 0:30 / / rw - overlay overlay rw\n");
    EXPECT_EQ(fixture.table().startupDiskLabel(), std::nullopt);
}

TEST(DeviceLinkName, DecodesUdevEscapesAndKeepsEverythingElse) {
    EXPECT_EQ(decodeDeviceLinkName("My\\x20Disk"), "My Disk");
    // A slash cannot occur in a file name, so udev has to escape it. The decoded label may
    // therefore contain one and is text to show, not a path component.
    EXPECT_EQ(decodeDeviceLinkName("a\\x2fb"), "a/b");
    EXPECT_EQ(decodeDeviceLinkName("plain"), "plain");
    // An escape needs two hexadecimal digits. ZZ are not digits and the final \x2 is one short, so
    // both stay as they are.
    EXPECT_EQ(decodeDeviceLinkName("bad\\xZZ\\x2"), "bad\\xZZ\\x2");
}

TEST_F(MountTableTest, AnUnreadableMountTableListsNothing) {
    MountTable table(
        {.mountInfo = (fixture.sysfs() / "missing").string(), .sysfs = fixture.sysfs().string()});
    EXPECT_TRUE(table.volumes().empty());
}

TEST_F(MountTableTest, MountPointsAreEveryMountOfTheTableAsRawBytes) {
    // Pseudo file systems, binds and a second mount at one place all count: a scan must
    // leave every one of them alone.
    fixture.writeMountInfo("28 1 259:2 / / rw - ext4 /dev/nvme0n1p2 rw\n"
                           "22 28 0:21 / /proc rw - proc proc rw\n"
                           "40 28 0:40 / /mnt/my\\040share rw - nfs4 server:/x rw\n"
                           "41 28 259:2 /data/file /home/bound\\011tab\\134x rw - ext4 /dev/nvme0n1p2 rw\n"
                           "42 28 0:41 / /media/caf\xc3\xa9\\012 rw - vfat /dev/sdb1 rw\n"
                           "43 40 0:42 / /mnt/my\\040share rw - tmpfs tmpfs rw\n"
                           "garbage\n");
    // Seven lines give six entries, since the malformed one is skipped. The escapes \040, \011,
    // \134 and \012 become space, tab, backslash and newline, the two raw bytes of the accented
    // letter pass through, and the place mounted twice appears twice.
    EXPECT_EQ(fixture.table().mountPoints(),
              (std::vector<std::string>{"/", "/proc", "/mnt/my share", "/home/bound\ttab\\x",
                                        "/media/caf\xc3\xa9\n", "/mnt/my share"}));
    EXPECT_TRUE(MountTable({.mountInfo = (fixture.sysfs() / "missing").string()}).mountPoints().empty());
}

TEST_F(MountTableTest, AMissingSysfsCountsEveryLocalVolumeAsExternal) {
    fixture.writeMountInfo("28 1 259:2 / / rw - ext4 /dev/nvme0n1p2 rw\n"
                           "35 28 8:1 / /home rw - ext4 /dev/sda1 rw\n");
    MountTable table({.mountInfo = fixture.mountInfo().string(), .sysfs = "/nonexistent-sysfs", .dev = "/x"});
    std::vector<MountedVolume> volumes = table.volumes();
    ASSERT_EQ(volumes.size(), 2u);
    // /home on 8:1 is internal when sysfs can be read. Without it nothing shows the disk to be
    // built in, so the answer falls to external.
    EXPECT_EQ(volumes[1].location, external);
}

TEST(MountInfoParse, DecodesOctalEscapesAndKeepsOtherBytes) {
    struct Case {
        std::string field;
        std::string decoded;
    };
    // An escape is a backslash and three octal digits that fit in one byte. \377 is 255, the
    // largest that does, while \400 would be 256 and is left alone, as are a digit 9, an escape
    // cut short and a lone backslash at the end.
    const std::vector<Case> cases = {
        {"/media/u/My\\040Disk", "/media/u/My Disk"},
        {"a\\011b\\012c\\134d", "a\tb\nc\\d"},
        {"caf\\303\\251", "caf\xc3\xa9"},
        {"raw\\377", "raw\xff"},
        {"keep\\9ab", "keep\\9ab"},
        {"keep\\400", "keep\\400"},
        {"short\\04", "short\\04"},
        {"end\\", "end\\"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(decodeMountInfoField(c.field), c.decoded) << c.field;
}

TEST(MountInfoParse, ReadsFieldsAroundTheOptionalOnesAndSkipsMalformedLines) {
    // The first line has two optional fields and the last has none, so the fields after them can
    // only be found from the lone dash. The lines between fail in turn on too few fields, a mount
    // id that is no number, a device without a colon, a missing dash and no content. The last line
    // also lacks its options and its newline, yet is accepted.
    std::vector<MountInfoEntry> entries = parseMountInfo(
        "36 35 98:0 /mnt1 /mnt/a\\040b rw,noatime master:1 shared:7 - ext3 /dev/root rw,errors=continue\n"
        "garbage line\n"
        "x 35 98:0 / /m rw - ext3 /dev/root rw\n"
        "37 35 98 / /m rw - ext3 /dev/root rw\n"
        "38 35 98:0 / /m rw ext3 /dev/root rw\n"
        "\n"
        "39 1 0:5 / /n rw - tmpfs tmpfs");
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[0], (MountInfoEntry{.mountId = 36,
                                          .parentId = 35,
                                          .major = 98,
                                          .minor = 0,
                                          .root = "/mnt1",
                                          .mountPoint = "/mnt/a b",
                                          .fileSystemType = "ext3",
                                          .source = "/dev/root",
                                          .superOptions = "rw,errors=continue"}));
    EXPECT_EQ(entries[1].mountPoint, "/n");
    EXPECT_EQ(entries[1].fileSystemType, "tmpfs");
    // Missing options become an empty string and do not make the line malformed.
    EXPECT_EQ(entries[1].superOptions, "");
}

TEST(MountHolding, IsTheLongestMountPointAboveThePathAndTheLaterOfTwoAtOnePlace) {
    std::vector<MountInfoEntry> entries =
        parseMountInfo("1 0 8:1 / / rw - ext4 /dev/sda1 rw\n"
                       "2 1 8:2 / /home rw - ext4 /dev/sda2 rw\n"
                       "3 2 8:17 / /home/ann/USB\\040Stick rw - vfat /dev/sdb1 rw\n"
                       "4 1 0:30 / /mnt rw - tmpfs tmpfs rw\n"
                       "5 1 0:31 / /mnt rw - tmpfs tmpfs rw\n");
    struct Case {
        std::string path;
        // Mount ids in the table above start at 1, which leaves 0 free to mean that no mount was
        // found.
        int mountId; // 0: none
    } const cases[] = {
        {"/etc/hostname", 1},
        {"/", 1},
        {"/home", 2},
        {"/homework/x", 1},
        {"/home/ann/USB Stick/photo.jpg", 3},
        {"/home/ann/USB Sticks", 2},
        {"/mnt/a", 5},
        {"relative/path", 0},
    };
    for (const Case& c : cases) {
        // The result is null when no mount holds the path, so it is tested before its id is read.
        const MountInfoEntry* mount = mountHolding(entries, c.path);
        EXPECT_EQ(mount ? mount->mountId : 0, c.mountId) << c.path;
    }
}

} // namespace
} // namespace qv
