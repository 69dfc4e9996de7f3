// The pack container: round trips through memory and real files, nested
// packs, and images whose counts, sizes or lengths lie.
#include "framework/gl/GLPack.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <csignal>
#include <sys/resource.h>
#include <vector>

#include "tests/gl/ImageFixtures.h"

namespace {

using zvtest::Bytes;

// The explicit size keeps zero bytes inside the text, so padded tags and whole binary images are
// compared to their end.
std::string AsText(const char* data, size_t size) { return std::string(data, size); }

// tag, count, sizes, then the blobs, little-endian.
std::string Image(const std::string& tag8, const std::vector<uint32_t>& sizes, const std::string& blobs) {
  // The tag is written as it comes, so callers must pass exactly 8 characters; only then does the
  // count start at offset 8 and the first size at offset 12.
  std::string out = tag8;
  auto put = [&](uint32_t v) {
    // Shifting puts the low byte first whatever the host's byte order: 3 becomes 03 00 00 00.
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<char>(v >> (8 * i)));
  };
  put(static_cast<uint32_t>(sizes.size()));
  for (uint32_t s : sizes) put(s);
  return out + blobs;
}

// A failed ASSERT here returns from this helper only, and the calling test runs on. The blobs are
// appended to what the pack already holds, so a caller that counts on two starts from an empty
// pack.
void AddTwoBlobs(GLPack* pack) {
  pack->SetTag("DUVtest1");
  ASSERT_TRUE(pack->AddBlob("abc", 3));
  ASSERT_TRUE(pack->AddBlob("defgh", 5));
}

TEST(Pack, SerialisesAndLoadsBack) {
  GLPack pack;
  AddTwoBlobs(&pack);
  // 8 bytes of tag, 4 of count, two sizes of 4 each and 3 + 5 bytes of blobs make 28.
  EXPECT_EQ(pack.GetTotalSize(), 28u);
  std::unique_ptr<char[]> image = pack.Serialize();
  ASSERT_TRUE(image);
  EXPECT_EQ(AsText(image.get(), 28), Image("DUVtest1", {3, 5}, "abcdefgh"));

  GLPack copy;
  ASSERT_TRUE(copy.LoadMemory(image.get(), 28));
  image.reset();  // the copy owns its blobs
  EXPECT_EQ(copy.GetTag(), "DUVtest1");
  ASSERT_EQ(copy.GetCount(), 2u);
  EXPECT_EQ(AsText(copy.GetBlob(1), copy.GetBlobSize(1)), "defgh");
  // Index 2 is one past the last blob: a null pointer and size 0 come back, not a failure.
  EXPECT_EQ(copy.GetBlob(2), nullptr);
  EXPECT_EQ(copy.GetBlobSize(2), 0u);
}

TEST(Pack, CountZeroIsTwelveBytesAndAnEmptyPackNeitherSavesNorSerialises) {
  const std::string empty = Image("DUVempty", {}, "");
  ASSERT_EQ(empty.size(), 12u);
  GLPack pack;
  ASSERT_TRUE(pack.LoadMemory(empty.data(), empty.size()));
  EXPECT_EQ(pack.GetCount(), 0u);
  EXPECT_EQ(pack.Serialize(), nullptr);
  zvtest::TempDir dir;
  EXPECT_FALSE(pack.SaveFile((dir.Path() / "empty.pak").c_str()));
  EXPECT_FALSE(std::filesystem::exists(dir.Path() / "empty.pak"));
}

TEST(Pack, TagsOfNewResetAndFailedPacks) {
  GLPack pack;
  // The two placeholder tags differ in their last character only: a digit zero for a new pack and
  // after a failed LoadMemory, a capital letter O after Reset.
  EXPECT_EQ(pack.GetTag(), "DUVNULL0");
  pack.Reset();
  EXPECT_EQ(pack.GetTag(), "DUVNULLO");
  const std::string wrong = Image("XYZtest1", {3}, "abc");
  EXPECT_FALSE(pack.LoadMemory(wrong.data(), wrong.size()));
  EXPECT_EQ(pack.GetTag(), "DUVNULL0");
  EXPECT_EQ(pack.GetCount(), 0u);
}

TEST(Pack, ShortTagsArePaddedOnSaveAndComeBackUnpadded) {
  GLPack pack("DUV");
  pack.AddBlob("x", 1);
  std::unique_ptr<char[]> image = pack.Serialize();
  // The length 8 must be given: built from the bare literal, the string would end at the first
  // zero byte, after "DUV".
  EXPECT_EQ(AsText(image.get(), 8), std::string("DUV\0\0\0\0\0", 8));
  GLPack copy;
  ASSERT_TRUE(copy.LoadMemory(image.get(), pack.GetTotalSize()));
  EXPECT_EQ(copy.GetTag(), "DUV");
  // A longer tag keeps its first 8 characters.
  pack.SetTag("DUVlongertag");
  // The temporary image lives until the end of the full expression, so AsText has copied its bytes
  // before it is freed.
  EXPECT_EQ(AsText(pack.Serialize().get(), 8), "DUVlonge");
}

TEST(Pack, FileRoundTripWithAnEmptyBlob) {
  zvtest::TempDir dir;
  const std::string path = (dir.Path() / "res.pak").string();
  GLPack pack("DUVfiles");
  // An empty blob still takes an index, whether its pointer is null or not. That puts the file's
  // two bytes at index 1 of three.
  ASSERT_TRUE(pack.AddBlob("", 0));
  ASSERT_TRUE(pack.AddFile(dir.Write("a.txt", Bytes{'h', 'i'}).c_str()));
  ASSERT_TRUE(pack.AddBlob(nullptr, 0));
  ASSERT_TRUE(pack.SaveFile(path.c_str()));
  // Tag, count, three sizes and two bytes of data: 8 + 4 + 12 + 2 = 26.
  EXPECT_EQ(zvtest::ReadFile(path).size(), pack.GetTotalSize());

  GLPack loaded;
  ASSERT_TRUE(loaded.LoadFile(path.c_str()));
  EXPECT_EQ(loaded.GetTag(), "DUVfiles");
  ASSERT_EQ(loaded.GetCount(), 3u);
  EXPECT_EQ(loaded.GetBlobSize(0), 0u);
  EXPECT_EQ(AsText(loaded.GetBlob(1), 2), "hi");

  // A blob of size 0 saves as an empty file; nothing is deleted.
  const std::string blobPath = (dir.Path() / "blob0").string();
  EXPECT_TRUE(loaded.SaveBlob(blobPath.c_str(), 0));
  EXPECT_TRUE(std::filesystem::exists(blobPath));
  EXPECT_EQ(std::filesystem::file_size(blobPath), 0u);
  // Saving over the empty file just written also shows that an existing file is replaced.
  EXPECT_TRUE(loaded.SaveBlob(blobPath.c_str(), 1));
  EXPECT_EQ(zvtest::ReadFile(blobPath), (Bytes{'h', 'i'}));
  EXPECT_FALSE(loaded.SaveBlob(blobPath.c_str(), 3));
}

TEST(Pack, AFailedSaveLeavesTheEarlierFileAndNoTemporary) {
  zvtest::TempDir dir;
  const std::string path = (dir.Path() / "res.pak").string();
  GLPack pack;
  AddTwoBlobs(&pack);
  ASSERT_TRUE(pack.SaveFile(path.c_str()));
  const Bytes before = zvtest::ReadFile(path);
  GLPack bigger("DUVbig00");
  const std::string blob(4096, 'z');
  bigger.AddBlob(blob.data(), blob.size());
  // A file-size limit makes the writes fail part way, even for root.
  rlimit saved;
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
  // By default SIGXFSZ ends the process; ignored, it lets the write past the limit return an error
  // that SaveFile can report.
  auto previous = std::signal(SIGXFSZ, SIG_IGN);
  rlimit small = saved;
  // Only the soft limit is lowered, so it can be raised again without privileges. The big pack
  // needs 8 + 4 + 4 + 4096 = 4112 bytes and so crosses 1024.
  small.rlim_cur = 1024;
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
  const bool savedBig = bigger.SaveFile(path.c_str());
  // The limit and the signal handling belong to the whole process, so both are restored before any
  // expectation can write output or leave the test.
  setrlimit(RLIMIT_FSIZE, &saved);
  std::signal(SIGXFSZ, previous);
  EXPECT_FALSE(savedBig);
  EXPECT_EQ(zvtest::ReadFile(path), before);
  // Counts the directory's entries: res.pak alone gives 1, and a temporary left behind would give
  // 2.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.Path()), std::filesystem::directory_iterator()), 1);
}

TEST(Pack, LoadFileKeepsThePackForAForeignFileAndResetsForADamagedOne) {
  zvtest::TempDir dir;
  GLPack pack;
  AddTwoBlobs(&pack);
  // Twelve bytes hold a whole tag and count, so it is the foreign tag that gets this file refused,
  // and the pack stays as it was.
  EXPECT_FALSE(pack.LoadFile(dir.Write("foreign.pak", Bytes{'P', 'K', 3, 4, 0, 0, 0, 0, 0, 0, 0, 0}).c_str()));
  EXPECT_EQ(pack.GetCount(), 2u);
  EXPECT_EQ(pack.GetTag(), "DUVtest1");
  EXPECT_FALSE(pack.LoadFile((dir.Path() / "missing.pak").c_str()));
  EXPECT_EQ(pack.GetCount(), 2u);
  EXPECT_FALSE(pack.LoadFile(dir.Write("short.pak", Bytes{'P', 'K', 3}).c_str()));  // no whole tag
  EXPECT_EQ(pack.GetCount(), 0u);
  EXPECT_EQ(pack.GetTag(), "DUVNULLO");
  // The reset emptied the pack; without new blobs the zero count expected below would prove
  // nothing.
  AddTwoBlobs(&pack);
  // The sizes claim 3 + 500 bytes where only 6 follow. The tag is a good one, so this file counts
  // as damaged, not foreign.
  const std::string lying = Image("DUVlying", {3, 500}, "abcdef");
  EXPECT_FALSE(pack.LoadFile(dir.Write("lying.pak", Bytes(lying.begin(), lying.end())).c_str()));
  EXPECT_EQ(pack.GetCount(), 0u);
  EXPECT_EQ(pack.GetTag(), "DUVNULLO");
  EXPECT_FALSE(pack.LoadFile(""));
  EXPECT_FALSE(pack.LoadFile(nullptr));
}

TEST(Pack, LyingCountsAndSizesAreRefusedBeforeAnyCopy) {
  struct Case {
    const char* name;
    std::string image;
  };
  std::string hugeCount = Image("DUVhuge1", {}, "");
  // Bytes 8 to 11 are the count, now 0xFFFFFFFF with not one size behind it.
  hugeCount[8] = hugeCount[9] = hugeCount[10] = hugeCount[11] = '\xFF';
  // The wrapping pair matters most: 0xFFFFFFFF + 2 is 1 in 32 bits, which the two bytes present
  // would satisfy, so the sum needs a wider type. The plain lie asks for 3 + 6 = 9 bytes of 8. The
  // ten-byte image stops in the middle of its count, and its length is spelled out because it ends
  // in a zero byte.
  const Case cases[] = {
      {"count beyond the sizes", hugeCount},
      {"size beyond the data", Image("DUVlying", {3, 6}, "abcdefgh")},
      {"sizes summing past 32 bits", Image("DUVwrap1", {0xFFFFFFFFu, 2}, "ab")},
      {"shorter than the header", std::string("DUVshort\x01\x00", 10)},
      {"tag only", std::string("DUVtag00")},
      {"nothing", std::string()},
  };
  for (const Case& c : cases) {
    // Copying and attaching must refuse the same images, each tried on a fresh pack so that no
    // case inherits anything from the one before.
    GLPack pack;
    EXPECT_FALSE(pack.LoadMemory(c.image.data(), c.image.size())) << c.name;
    EXPECT_EQ(pack.GetCount(), 0u) << c.name;
    GLPack attached;
    EXPECT_FALSE(attached.Attach(c.image.data(), c.image.size())) << c.name;
    EXPECT_EQ(attached.GetCount(), 0u) << c.name;
  }
}

TEST(Pack, LoadsFromOneOfItsOwnBlobs) {
  // Descending into a nested pack in place: the image is freed with the
  // pack's blobs, so it must be copied out first.
  const std::string inner = Image("DUVinner", {4, 2}, "dataxy");
  GLPack pack("DUVouter");
  pack.AddBlob("first", 5);
  pack.AddBlob(inner.data(), inner.size());
  ASSERT_TRUE(pack.LoadMemory(pack.GetBlob(1), pack.GetBlobSize(1)));
  EXPECT_EQ(pack.GetTag(), "DUVinner");
  ASSERT_EQ(pack.GetCount(), 2u);
  EXPECT_EQ(AsText(pack.GetBlob(0), pack.GetBlobSize(0)), "data");
  EXPECT_EQ(AsText(pack.GetBlob(1), pack.GetBlobSize(1)), "xy");
  // Blob 0 is not a pack: the load fails and leaves an empty pack.
  EXPECT_FALSE(pack.LoadMemory(pack.GetBlob(0), pack.GetBlobSize(0)));
  EXPECT_EQ(pack.GetCount(), 0u);
  EXPECT_EQ(pack.GetTag(), "DUVNULL0");
  // Attaching would point into blobs that the attach itself frees: refused,
  // the pack unchanged. OpenNested is the way to look inside without copying.
  pack.AddBlob(inner.data(), inner.size());
  EXPECT_FALSE(pack.Attach(pack.GetBlob(0), pack.GetBlobSize(0)));
  EXPECT_TRUE(pack.OwnsBlobs());
  ASSERT_EQ(pack.GetCount(), 1u);
  EXPECT_EQ(AsText(pack.GetBlob(0), pack.GetBlobSize(0)), inner);
}

TEST(Pack, AttachedPacksPointIntoTheImageAndRefuseChanges) {
  // The image is a named string because the attached pack reads its blobs from it in place; it has
  // to outlive the pack.
  const std::string image = Image("DUVattch", {2, 3}, "xyzzy");
  GLPack pack;
  ASSERT_TRUE(pack.Attach(image.data(), image.size()));
  EXPECT_FALSE(pack.OwnsBlobs());
  // Tag and count take 12 bytes, the two sizes 8 and the first blob 2, so the second blob starts
  // at offset 22.
  EXPECT_EQ(pack.GetBlob(1), image.data() + 12 + 8 + 2);
  EXPECT_FALSE(pack.AddBlob("a", 1));
  zvtest::TempDir dir;
  // The file really exists, so AddFile's refusal comes from the pack being attached and not from a
  // missing file.
  const std::string file = dir.Write("f", Bytes{1});
  EXPECT_FALSE(pack.AddFile(file.c_str()));
  EXPECT_FALSE(pack.LoadFile(file.c_str()));
  // Attach accepted this very image, so its content cannot be the reason for the refusal.
  EXPECT_FALSE(pack.LoadMemory(image.data(), image.size()));
  EXPECT_EQ(pack.GetCount(), 2u);
}

TEST(Pack, NestedPacksAreBoundedByTheirBlob) {
  const std::string inner = Image("DUVinner", {4}, "data");
  GLPack outer("DUVouter");
  outer.AddBlob("not a pack", 10);
  outer.AddBlob(inner.data(), inner.size());
  // A nested image whose size claims more than its blob holds, followed by
  // bytes that would satisfy it if the reader looked past the blob.
  const std::string lyingInner = Image("DUVliar1", {8}, "abcd");
  outer.AddBlob(lyingInner.data(), lyingInner.size());
  outer.AddBlob("efghijkl", 8);
  // Serialising lays the blobs end to end, which puts "efghijkl" directly behind the nested image
  // that claims 8 bytes and has 4.
  std::unique_ptr<char[]> image = outer.Serialize();
  GLPack loaded;
  ASSERT_TRUE(loaded.LoadMemory(image.get(), outer.GetTotalSize()));

  EXPECT_EQ(loaded.OpenNested(0), nullptr);
  EXPECT_EQ(loaded.OpenNested(2), nullptr);
  // An index past the four blobs gives null, just as a blob that is no pack does.
  EXPECT_EQ(loaded.OpenNested(9), nullptr);
  std::unique_ptr<GLPack> nested = loaded.OpenNested(1);
  ASSERT_TRUE(nested);
  EXPECT_EQ(nested->GetTag(), "DUVinner");
  EXPECT_EQ(AsText(nested->GetBlob(0), nested->GetBlobSize(0)), "data");
}

}  // namespace
