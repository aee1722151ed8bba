#pragma once
// TLS library provisioning: puts libcrypto.so.3 and libssl.so.3 into the
// executable's folder (see ProvisioningSettings.h for the places), copied from
// the product's install folder or unpacked from the update server's archive.
#include <string>

#include "provisioning/ProvisioningSettings.h"

// True when an install folder holding libcrypto.so.3 was found and both
// copies were attempted (a copy never overwrites a file already there), or
// when the archive was downloaded, matched its digest and both unpackings
// were attempted (the archive is deleted afterwards). False when neither
// source is available and whenever an error occurs on the way; an archive
// that a failed or impossible download finds in the folder is deleted.
// Never raises.
bool provideSSLLibraries(const ProvisioningSettings& settings);
