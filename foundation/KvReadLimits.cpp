/*
 * Builds the size part of a refusal message, putting each exact byte count beside its
 * FormatByteSize form.
 */
#include "KvReadLimits.h"

#include "Tfieldfile.h"

std::string SizeBeyondLimitText(long long fileBytes, long long limitBytes)
{
    return "holds " + std::to_string(fileBytes) + " bytes" + FormatByteSize(static_cast<double>(fileBytes)) +
           ", more than the " + std::to_string(limitBytes) + " bytes" +
           FormatByteSize(static_cast<double>(limitBytes));
}
