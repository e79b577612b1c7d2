/*
 * Checks each step a staged update goes through: P-256 ECDSA verification of a manifest against a
 * 64-byte public key, SHA-256 of memory and of files, the check of the three staged files in the
 * install's update folder, and the decision whether to fetch a published update. The fixed key,
 * message and signature tie the tests together: kMessage describes kBinary, so the same data is
 * verified directly, as staged files on disk, and through DecideUpdate. Every test that touches
 * the disk works in its own TempFolder.
 */
#include "UpdateSignature.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "FileHash.h"
#include "InstallLayout.h"
#include "StagedUpdate.h"
#include "TempFolder.h"
#include "UpdateDecision.h"

namespace {

// Made once with Python's cryptography from a fixed private key: a manifest
// for kBinary and its signature r||s with SHA-256.
const std::string kBinary = "MZ stands in for the new client\n";
// Its size field is 32, the length of kBinary, which is what lets the staged check accept the
// pair.
const std::string kMessage =
    "version=1.1.5.2\nsize=32\nsha256=2bbf396fa1b4a8fa1d684af558aba97c3f1a3a7bcdaffe892cedd0cd8ed6d27f\n"
    "url=qe.exe\n";
const std::string kKey(
    "\x89\xc8\xa1\xc4\x07\x18\x28\x57\x79\x01\x26\x33\x70\xb2\xfb\x93"
    "\x96\xc2\xa2\x44\x7a\x20\x36\xc4\xce\x14\x63\xb7\x37\xbd\x9e\x52"
    "\xfc\x41\xcc\x8c\x73\xe1\x01\x56\x78\xa3\x13\xcd\xcf\x65\xd0\x5f"
    "\x27\xa3\x0e\xbe\x6a\xa9\x06\x6a\x2a\x9e\xb8\x97\x8d\x4a\xe7\x78",
    64);
const std::string kSignature(
    "\xd8\xe7\xd2\x52\x62\x75\xb8\x93\xd9\xbf\x22\x3b\xc8\x40\x88\xe7"
    "\x53\x51\x31\xc3\x31\x4c\x9c\xe4\xfc\xc2\x97\xb7\x5c\x3e\x89\x37"
    "\x67\xef\xe4\x65\xb1\x91\x6c\x8e\x1f\x28\xf6\x54\x99\x06\x7d\xae"
    "\x71\x41\x7d\x9d\x2f\x49\xd4\x68\xd9\xf3\xd6\xd9\xe3\xbe\xa1\xec",
    64);
// Another valid P-256 public key.
const std::string kOtherKey(
    "\xb6\xce\x14\x15\x76\x94\x83\x47\x36\xf7\x4e\xaa\x78\x38\x82\x05"
    "\x1a\xb0\x2b\x9e\x95\xfe\xf8\x91\x8b\xa6\xbe\xa4\x95\x23\x35\xb5"
    "\x52\x31\x5d\x22\x45\x60\xbe\x4a\xd3\x4a\xe0\xae\x6a\xe5\x54\xf5"
    "\xc4\xe8\x7b\x60\xaf\xe6\x47\x3f\x8f\x90\xd9\x6b\x6f\x3b\xc0\xfa",
    64);

// XORs one bit of a copy. index must be in range, since operator[] does not check it.
std::string FlipBit(std::string bytes, size_t index, int bit) {
  bytes[index] = static_cast<char>(bytes[index] ^ (1 << bit));
  return bytes;
}

// The span points into s, so s must outlive it. Every call here passes a string that lives at
// least to the end of the statement.
std::span<const uint8_t> Bytes(const std::string& s) {
  return {reinterpret_cast<const uint8_t*>(s.data()), s.size()};
}

// Writes lower-case hex, two digits per byte with the high nibble first, for comparison with the
// digest texts below.
std::string Hex(const Sha256Digest& digest) {
  static const char kDigits[] = "0123456789abcdef";
  std::string text;
  for (uint8_t b : digest) {
    text += kDigits[b >> 4];
    text += kDigits[b & 15];
  }
  return text;
}

}  // namespace

TEST(UpdateSignature, KnownAnswers) {
  struct Case {
    const char* what;
    std::string message, signature, key;
    bool valid;
  };
  // Any signature or key that is not exactly 64 bytes fails, and so do r and s swapped, an
  // all-zero signature and a key that is not a point on the curve.
  const Case cases[] = {
      {"the signed message", kMessage, kSignature, kKey, true},
      {"a bit flipped in the message", FlipBit(kMessage, 9, 0), kSignature, kKey, false},
      {"the last byte of the message changed", FlipBit(kMessage, kMessage.size() - 1, 3), kSignature, kKey, false},
      {"a byte added to the message", kMessage + "\n", kSignature, kKey, false},
      {"a bit flipped in r", kMessage, FlipBit(kSignature, 5, 2), kKey, false},
      {"a bit flipped in s", kMessage, FlipBit(kSignature, 63, 0), kKey, false},
      {"r and s swapped", kMessage, kSignature.substr(32) + kSignature.substr(0, 32), kKey, false},
      {"all-zero signature", kMessage, std::string(64, '\0'), kKey, false},
      {"signature one byte short", kMessage, kSignature.substr(0, 63), kKey, false},
      {"signature one byte long", kMessage, kSignature + '\0', kKey, false},
      {"empty signature", kMessage, "", kKey, false},
      {"another key", kMessage, kSignature, kOtherKey, false},
      {"a point off the curve", kMessage, kSignature, FlipBit(kKey, 40, 1), false},
      {"key one byte short", kMessage, kSignature, kKey.substr(0, 63), false},
      {"empty key", kMessage, kSignature, "", false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(VerifyUpdateSignature(c.message, c.signature, Bytes(c.key)), c.valid) << c.what;
  }
}

TEST(FileHash, KnownAnswers) {
  struct Case {
    std::string bytes;
    const char* digest;
  };
  // The last case has no expected digest; its 2 MiB of zeros plus one byte is checked only for the
  // file and memory hashes agreeing.
  const Case cases[] = {
      {"", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
      {"abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
      {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
       "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
      // Past the file reader's buffer and the in-memory chunk.
      {std::string(1000000, 'a'), "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0"},
      {std::string(1u << 21, '\0') + "x", nullptr},
  };
  TempFolder folder;
  for (const Case& c : cases) {
    const auto inMemory = Sha256Of(Bytes(c.bytes));
    ASSERT_TRUE(inMemory) << c.bytes.size();
    if (c.digest) {
      EXPECT_EQ(Hex(*inMemory), c.digest) << c.bytes.size();
    }
    // Every case rewrites the same file, and the cap passed is the exact length, which the next
    // test shows is allowed.
    const std::wstring path = folder / L"data";
    ASSERT_TRUE(WriteFileBytes(path, c.bytes));
    const auto ofFile = Sha256OfFile(path, c.bytes.size());
    ASSERT_TRUE(ofFile) << c.bytes.size();
    EXPECT_EQ(*ofFile, *inMemory) << c.bytes.size();
  }
}

TEST(FileHash, RefusesAFileOverItsCapOrMissing) {
  TempFolder folder;
  ASSERT_TRUE(WriteFileBytes(folder / L"data", std::string(100, 'a')));
  // The second argument is an upper bound on the file size: 100 bytes fail against 99 and pass
  // against 100. A missing file also gives no hash.
  EXPECT_FALSE(Sha256OfFile(folder / L"data", 99));
  EXPECT_TRUE(Sha256OfFile(folder / L"data", 100));
  EXPECT_FALSE(Sha256OfFile(folder / L"missing", 100));
}

// A staged update is taken only while all three files still agree.
TEST(StagedUpdate, ChecksSignatureManifestSizeAndHash) {
  struct Case {
    const char* what;
    std::string manifest, signature, binary;
    bool staged;
  };
  // Dropping kMessage's last LF and adding a line gives url twice, as qe.exe and as x.exe, so this
  // text both fails the signature and repeats a key.
  const std::string kEditedManifest = kMessage.substr(0, kMessage.size() - 1) + "\nurl=x.exe\n";
  const Case cases[] = {
      {"as published", kMessage, kSignature, kBinary, true},
      {"binary changed, same size", kMessage, kSignature, FlipBit(kBinary, 3, 0), false},
      {"binary one byte longer", kMessage, kSignature, kBinary + "x", false},
      {"binary empty", kMessage, kSignature, "", false},
      {"manifest edited after signing", kEditedManifest, kSignature, kBinary, false},
      {"signature of another message", kMessage, FlipBit(kSignature, 10, 4), kBinary, false},
      {"signature padded", kMessage, kSignature + "\n", kBinary, false},
  };
  for (const Case& c : cases) {
    TempFolder install;
    // UpdateFolder returns the folder without a trailing backslash, so one is added before the
    // file names.
    const std::wstring folder = UpdateFolder(install.Path()) + L"\\";
    ASSERT_TRUE(CreateDirectoryW(folder.c_str(), nullptr));
    ASSERT_TRUE(WriteFileBytes(folder + InstallLayout::kStagedManifestName, c.manifest));
    ASSERT_TRUE(WriteFileBytes(folder + InstallLayout::kStagedSignatureName, c.signature));
    ASSERT_TRUE(WriteFileBytes(folder + InstallLayout::kStagedExeName, c.binary));
    const auto staged = CheckStagedUpdate(install.Path(), Bytes(kKey));
    EXPECT_EQ(staged.has_value(), c.staged) << c.what;
    // The reported size is the binary's, 32 bytes, and only the as-published case gets here.
    if (staged) {
      EXPECT_EQ(staged->size, kBinary.size());
    }
    // Against any other key nothing is staged.
    EXPECT_FALSE(CheckStagedUpdate(install.Path(), Bytes(kOtherKey))) << c.what;

    // Discarding runs in every case, including those that failed the check, and must leave none of
    // the three files.
    DiscardStagedUpdate(install.Path());
    for (const wchar_t* name : {InstallLayout::kStagedManifestName, InstallLayout::kStagedSignatureName, InstallLayout::kStagedExeName}) {
      EXPECT_FALSE(FileExists(folder + name)) << c.what;
    }
  }
}

TEST(StagedUpdate, MissingFilesAreNotAnUpdate) {
  TempFolder install;
  EXPECT_FALSE(CheckStagedUpdate(install.Path(), Bytes(kKey)));
  const std::wstring folder = UpdateFolder(install.Path()) + L"\\";
  ASSERT_TRUE(CreateDirectoryW(folder.c_str(), nullptr));
  ASSERT_TRUE(WriteFileBytes(folder + InstallLayout::kStagedManifestName, kMessage));
  ASSERT_TRUE(WriteFileBytes(folder + InstallLayout::kStagedSignatureName, kSignature));
  // Manifest and signature alone are not an update; the binary must be present too.
  EXPECT_FALSE(CheckStagedUpdate(install.Path(), Bytes(kKey)));  // no binary
  // A trailing backslash on the install path does not double the separator.
  EXPECT_EQ(UpdateFolder(L"C:\\x"), L"C:\\x\\update");
  EXPECT_EQ(UpdateFolder(L"C:\\x\\"), L"C:\\x\\update");
}

// A start looks once at the update folder and runs the update step only
// when anything is there: an apply record or a failed binary alone must
// count as much as a staged update.
TEST(StagedUpdate, TheUpdateFolderHoldsFilesWhenAnythingIsInIt) {
  struct Case {
    const char* what;
    bool makeFolder;
    const wchar_t* file;       // written into the folder, or null
    const wchar_t* subfolder;  // made in the folder, or null
    bool holds;
  };
  // Any entry counts, even an empty subfolder; an update folder that is missing or empty does not.
  const Case cases[] = {
      {"no update folder", false, nullptr, nullptr, false},
      {"an empty update folder", true, nullptr, nullptr, false},
      {"an apply record", true, L"applied", nullptr, true},
      {"a failed binary", true, L"failed.exe", nullptr, true},
      {"a download under way", true, L"qe.exe.part", nullptr, true},
      {"a folder alone", true, nullptr, L"x", true},
  };
  for (const Case& c : cases) {
    TempFolder install;
    const std::wstring folder = UpdateFolder(install.Path()) + L"\\";
    if (c.makeFolder) {
      ASSERT_TRUE(CreateDirectoryW(folder.c_str(), nullptr)) << c.what;
    }
    if (c.file) {
      ASSERT_TRUE(WriteFileBytes(folder + c.file, "x")) << c.what;
    }
    if (c.subfolder) {
      ASSERT_TRUE(CreateDirectoryW((folder + c.subfolder).c_str(), nullptr)) << c.what;
    }
    EXPECT_EQ(UpdateFolderHoldsFiles(install.Path()), c.holds) << c.what;
  }
}

// The decision a check takes from what is published, before it fetches the
// binary, and its verdict on the binary once fetched.
TEST(UpdateDecision, FetchesOnlyASignedNewerVersionThatDidNotFailHere) {
  struct Case {
    const char* what;
    std::string signature, key;
    ClientVersion running;
    std::optional<ClientVersion> failed;
    UpdateDecision decision;
  };
  const ClientVersion published{{1, 1, 5, 2}};
  const Case cases[] = {
      {"newer", kSignature, kKey, {{1, 1, 5, 1}}, std::nullopt, UpdateDecision::kFetch},
      {"another version failed", kSignature, kKey, {{1, 1, 5, 1}}, ClientVersion{{1, 1, 5, 9}}, UpdateDecision::kFetch},
      {"the same version", kSignature, kKey, published, std::nullopt, UpdateDecision::kUpToDate},
      {"older than the running one", kSignature, kKey, {{1, 1, 6, 0}}, std::nullopt, UpdateDecision::kUpToDate},
      {"the published version failed", kSignature, kKey, {{1, 1, 5, 1}}, published, UpdateDecision::kFailedBefore},
      {"signed by another key", kSignature, kOtherKey, {{1, 1, 5, 1}}, std::nullopt, UpdateDecision::kRejected},
      {"signature spoiled", FlipBit(kSignature, 10, 4), kKey, {{1, 1, 5, 1}}, std::nullopt, UpdateDecision::kRejected},
  };
  for (const Case& c : cases) {
    // The signature is checked first: a failure gives kRejected with no manifest, while every
    // other outcome keeps the parsed manifest. A failed version stops the fetch only when it
    // equals the published one, and a reason is given for every outcome except kFetch.
    const DecidedUpdate decided = DecideUpdate(kMessage, c.signature, Bytes(c.key), c.running, c.failed);
    // The enum is compared as int, so gtest prints a number on a mismatch.
    EXPECT_EQ(static_cast<int>(decided.decision), static_cast<int>(c.decision)) << c.what;
    EXPECT_EQ(decided.manifest.has_value(), c.decision != UpdateDecision::kRejected) << c.what;
    if (decided.manifest) {
      EXPECT_EQ(decided.manifest->version, published) << c.what;
    }
    EXPECT_EQ(decided.why.empty(), c.decision == UpdateDecision::kFetch) << c.what;
  }
  // A signed text that is no manifest is rejected too, with the manifest left out.
  EXPECT_EQ(static_cast<int>(DecideUpdate("version=1\n", kSignature, Bytes(kKey), {{1, 1, 5, 1}}, std::nullopt).decision),
            static_cast<int>(UpdateDecision::kRejected));

  const auto manifest = ParseUpdateManifest(kMessage);
  ASSERT_TRUE(manifest);
  // An empty result means the binary matches the manifest. A changed byte at the same size, an
  // extra byte, or no bytes at all each give a reason.
  EXPECT_FALSE(WhyBinaryDiffers(*manifest, kBinary));
  EXPECT_TRUE(WhyBinaryDiffers(*manifest, FlipBit(kBinary, 3, 0)));  // same size, other bytes
  EXPECT_TRUE(WhyBinaryDiffers(*manifest, kBinary + "x"));
  EXPECT_TRUE(WhyBinaryDiffers(*manifest, ""));
}
