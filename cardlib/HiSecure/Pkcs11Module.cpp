/*
 * Wraps one PKCS#11 module. Open loads the shared library, takes its function list through
 * C_GetFunctionList and initialises it, after which callers reach the list directly. FindObjects
 * and Attribute run the multi-call PKCS#11 patterns for searching a session and reading a value,
 * and the destructor finalises only a module this object initialised.
 */
#include "cardlib/HiSecure/Pkcs11Module.h"

#include "cardlib/HiSecure/HiSecure.h"

TPkcs11Module::~TPkcs11Module()
{
    // This runs before FLibrary's destructor unloads the file, so the function list is still valid
    // here.
    if (FFinalize)
        FList->C_Finalize(nullptr);
}

int32_t TPkcs11Module::Open(const std::string& fileName)
{
    if (!FLibrary.Load(fileName))
        return HS_ERR_MODULE;
    auto getFunctionList = reinterpret_cast<CK_C_GetFunctionList>(FLibrary.Symbol("C_GetFunctionList"));
    if (!getFunctionList || getFunctionList(&FList) != CKR_OK || !FList)
        return HS_ERR_MODULE;
    const CK_RV rv = FList->C_Initialize(nullptr);
    // Someone else in this process initialised the module: use it, but leave
    // finalising to them.
    if (rv == CKR_CRYPTOKI_ALREADY_INITIALIZED)
        return HS_OK;
    FFinalize = rv == CKR_OK;
    return ResultOf(rv);
}

std::vector<CK_OBJECT_HANDLE> TPkcs11Module::FindObjects(CK_SESSION_HANDLE session, std::vector<CK_ATTRIBUTE> search,
                                                         CK_RV& rv) const
{
    std::vector<CK_OBJECT_HANDLE> found;
    rv = FList->C_FindObjectsInit(session, search.data(), search.size());
    if (rv != CKR_OK)
        return found;
    CK_OBJECT_HANDLE batch[16];
    CK_ULONG count = 0;
    // Handles come in batches of 16 until a call returns none; 20 matches take calls returning 16,
    // 4 and 0.
    while ((rv = FList->C_FindObjects(session, batch, 16, &count)) == CKR_OK && count > 0)
        found.insert(found.end(), batch, batch + count);
    // Final runs after every successful Init, even when a batch failed, and an earlier error wins
    // over its result.
    const CK_RV finalRv = FList->C_FindObjectsFinal(session);
    if (rv == CKR_OK)
        rv = finalRv;
    if (rv != CKR_OK)
        found.clear();
    return found;
}

CK_RV TPkcs11Module::Attribute(CK_SESSION_HANDLE session, CK_OBJECT_HANDLE object, CK_ATTRIBUTE_TYPE type,
                               std::string& value) const
{
    // The first call passes no buffer and only learns the length; the second fills the resized
    // string.
    CK_ATTRIBUTE attribute{type, nullptr, 0};
    CK_RV rv = FList->C_GetAttributeValue(session, object, &attribute, 1);
    if (rv != CKR_OK)
        return rv;
    if (attribute.ulValueLen == CK_UNAVAILABLE_INFORMATION)
        return CKR_ATTRIBUTE_TYPE_INVALID;
    value.resize(size_t(attribute.ulValueLen));
    attribute.pValue = value.data();
    rv = FList->C_GetAttributeValue(session, object, &attribute, 1);
    value.resize(rv == CKR_OK ? size_t(attribute.ulValueLen) : 0);
    return rv;
}
