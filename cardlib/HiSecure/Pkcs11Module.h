#pragma once

#include "cardlib/HiSecure/Pkcs11.h"
#include "cardlib/SharedLibrary.h"

#include <string>
#include <vector>

// One loaded and initialised PKCS#11 module. Finalised (when we initialised
// it) and unloaded when the object ends.
class TPkcs11Module
{
public:
    TPkcs11Module() = default;
    ~TPkcs11Module();
    TPkcs11Module(const TPkcs11Module&) = delete;
    TPkcs11Module& operator=(const TPkcs11Module&) = delete;

    // Loads the file (program folder first), takes its function list and
    // initialises it; a card library result.
    int32_t Open(const std::string& fileName);
    CK_FUNCTION_LIST* operator->() const { return FList; }

    // Objects of the session matching the template (empty on failure, rv set).
    std::vector<CK_OBJECT_HANDLE> FindObjects(CK_SESSION_HANDLE session, std::vector<CK_ATTRIBUTE> search,
                                              CK_RV& rv) const;
    // One attribute's value.
    CK_RV Attribute(CK_SESSION_HANDLE session, CK_OBJECT_HANDLE object, CK_ATTRIBUTE_TYPE type,
                    std::string& value) const;

private:
    TSharedLibrary FLibrary;
    CK_FUNCTION_LIST* FList = nullptr;
    bool FFinalize = false;
};
