/*
 * Decides whether a fetched manifest is taken. It is parsed, then, under the settings file's lock,
 * its signer is checked against the install's live keys and its freshness against the clock and
 * the highest serial kept. Only then is the serial raised and the key ring changed.
 * ManifestVerdict carries either the taken manifest or a Refusal with a line for the log.
 */
#include "UpdateTrust.h"

#include "Log.h"
#include "Settings.h"
#include "UpdateChannelState.h"
#include "UpdateSignature.h"

namespace {
// `text` with `id` where "%" stands; one place keeps the client small.
std::wstring WithId(const wchar_t* text, const std::string& id) {
  std::wstring line = text;
  const size_t at = line.find(L'%');
  // Only the first "%" is replaced; each byte of id becomes one wide character.
  line.replace(at, 1, std::wstring(id.begin(), id.end()));
  return line;
}
}  // namespace

std::optional<Refusal> CheckManifestSigner(std::string_view manifestBytes, std::string_view signature,
                                           const UpdateManifest& manifest, const std::vector<RingKey>& keys) {
  if (manifest.keyId.empty()) {
    // Written before manifests named their keys (an update staged by an
    // earlier release): any key the install takes will do.
    for (const RingKey& key : keys) {
      // The first key that verifies accepts; an empty `keys` gives kSignature.
      if (VerifyUpdateSignature(manifestBytes, signature, key.xy)) return std::nullopt;
    }
    return Refusal::kSignature;
  }
  // Only the first ring entry whose id matches is tried, and its result decides.
  for (const RingKey& key : keys) {
    if (key.id == manifest.keyId) {
      return VerifyUpdateSignature(manifestBytes, signature, key.xy) ? std::nullopt
                                                                     : std::optional<Refusal>(Refusal::kSignature);
    }
  }
  // No entry carries the named id, so the key itself is refused.
  return Refusal::kKey;
}

ManifestVerdict TakeFetchedManifest(std::string_view manifestBytes, std::string_view signature,
                                    const std::wstring& iniPath, const UpdatePublicKey& backupKey,
                                    const UpdatePublicKey& currentKey, int64_t nowUtc) {
  ManifestVerdict verdict;
  // Parsing happens before the lock; an unparsable manifest keeps the verdict's default refusal,
  // kManifest.
  const auto manifest = ParseUpdateManifest(manifestBytes);
  if (!manifest) {
    verdict.why = L"the manifest is not valid";
    return verdict;
  }
  // One install's clients decide one at a time: the serial kept and the
  // keys read are those the decision is written against.
  SettingsLock lock(iniPath);
  // One locked read of the ring serves both to pick the live keys and as the base for the change
  // written below.
  const KeyRingState ring = ReadKeyRingState(iniPath);
  if (const auto refusal =
          CheckManifestSigner(manifestBytes, signature, *manifest, LiveUpdateKeys(backupKey, currentKey, ring))) {
    verdict.refusal = *refusal;
    verdict.why = WithId(*refusal == Refusal::kKey ? L"the manifest names key \"%\", which this install does not take"
                                                   : L"the manifest's signature does not check against key \"%\"",
                         manifest->keyId);
    return verdict;
  }
  // Freshness is judged only once the signature holds, so an unsigned manifest never touches the
  // kept serial.
  const uint64_t highest = HighestUpdateSerial(iniPath);
  if (const auto refusal = JudgeFreshness(*manifest, nowUtc, highest)) {
    verdict.refusal = *refusal;
    // Any refusal other than kExpired or kSerial is reported as a missing serial or expiry.
    verdict.why = *refusal == Refusal::kExpired ? L"the manifest has expired"
                  : *refusal == Refusal::kSerial
                      ? WithId(L"the manifest's serial is below %, the highest taken here", std::to_string(highest))
                      : L"the manifest has no serial or no expiry";
    return verdict;
  }
  // Raising the kept serial makes a later manifest with a lower serial a kSerial refusal.
  RaiseUpdateSerial(iniPath, *manifest->serial);
  const KeyRingChange change =
      ChangeKeyRing(backupKey, currentKey, ring, manifest->keyId, manifest->nextKey, manifest->retire);
  // The settings are rewritten only when the ring changed; its notes are logged either way.
  if (change.changed) WriteKeyRingState(iniPath, change.state);
  for (const std::wstring& note : change.notes) LogInfo(L"Update: " + note);
  verdict.manifest = manifest;
  return verdict;
}
