// The part of the Oracle Call Interface this driver uses: scalar types, handle, attribute and
// type numbers and the function signatures, written from Oracle's public OCI documentation
// (Programmer's Guide: handle and descriptor types, attribute tables, external data types,
// relational and LOB function pages). No Oracle header is used; the library is loaded at run
// time (oci_library.h) and its functions are reached through OciApi.
#pragma once

#include <cstddef>
#include <cstdint>

namespace tvx::oracle::oci {

using sword = int32_t;
using ub1 = uint8_t;
using ub2 = uint16_t;
using ub4 = uint32_t;
using sb1 = int8_t;
using sb2 = int16_t;
using sb4 = int32_t;
using ub8 = uint64_t;
using sb8 = int64_t;

// Return codes.
constexpr sword kSuccess = 0;
constexpr sword kSuccessWithInfo = 1;
constexpr sword kNeedData = 99;
constexpr sword kNoData = 100;
constexpr sword kError = -1;
constexpr sword kInvalidHandle = -2;

// Handle types (OCIHandleAlloc) and descriptor types (OCIDescriptorAlloc).
constexpr ub4 kHtypeEnv = 1;
constexpr ub4 kHtypeError = 2;
constexpr ub4 kHtypeSvcCtx = 3;
constexpr ub4 kHtypeStmt = 4;
constexpr ub4 kHtypeServer = 8;
constexpr ub4 kHtypeSession = 9;
constexpr ub4 kDtypeLob = 50;
constexpr ub4 kDtypeParam = 53;
constexpr ub4 kDtypeFile = 56;

// Attributes.
constexpr ub4 kAttrDataSize = 1;
constexpr ub4 kAttrDataType = 2;
constexpr ub4 kAttrName = 4;
constexpr ub4 kAttrPrecision = 5;
constexpr ub4 kAttrScale = 6;
constexpr ub4 kAttrIsNull = 7;
constexpr ub4 kAttrTypeName = 8;       // of an object column: its type, and the type's schema
constexpr ub4 kAttrSchemaName = 9;
constexpr ub4 kAttrRefTdo = 110;       // a REF to the object column's type descriptor
constexpr ub4 kAttrServer = 6;
constexpr ub4 kAttrSession = 7;
constexpr ub4 kAttrRowCount = 9;
constexpr ub4 kAttrSqlFnCode = 10;
constexpr ub4 kAttrPrefetchRows = 11;
constexpr ub4 kAttrParamCount = 18;
constexpr ub4 kAttrUsername = 22;
constexpr ub4 kAttrPassword = 23;
constexpr ub4 kAttrStmtType = 24;
constexpr ub4 kAttrCharsetForm = 32;
constexpr ub4 kAttrParseErrorOffset = 129;
constexpr ub4 kAttrServerStatus = 143;
constexpr ub4 kAttrStmtCacheSize = 176;
constexpr ub4 kAttrRowsFetched = 197;
constexpr ub4 kAttrUb8RowCount = 457;
constexpr ub4 kAttrCharSize = 286;

// Modes.
constexpr ub4 kDefault = 0;
constexpr ub4 kThreaded = 0x1;
constexpr ub4 kObject = 0x2;
constexpr ub4 kNtvSyntax = 1;
constexpr ub4 kCredRdbms = 1;
constexpr ub4 kCredExt = 2;
constexpr ub4 kStmtCache = 0x40;      // OCISessionBegin: the session keeps a statement cache
constexpr ub4 kSysDba = 0x2;
constexpr ub4 kSysOper = 0x4;
constexpr ub4 kAuth = 0x8;             // OCIPasswordChange: create the session on the way
constexpr ub4 kCpwSysDba = 0x10;
constexpr ub4 kCpwSysOper = 0x20;
constexpr ub2 kFetchNext = 0x2;
constexpr ub4 kDynamicFetch = 0x2;     // OCIDefineByPos: the value comes in pieces through a callback
constexpr sb4 kContinue = -24200;      // what a define callback returns to go on

// Statement types (OCI_ATTR_STMT_TYPE).
constexpr ub2 kStmtSelect = 1;
constexpr ub2 kStmtBegin = 8;
constexpr ub2 kStmtDeclare = 9;
constexpr ub2 kStmtCall = 10;

// External data types (SQLT_*).
constexpr ub2 kSqltChr = 1;
constexpr ub2 kSqltNum = 2;
constexpr ub2 kSqltInt = 3;
constexpr ub2 kSqltFlt = 4;
constexpr ub2 kSqltStr = 5;
constexpr ub2 kSqltLng = 8;
constexpr ub2 kSqltRid = 11;
constexpr ub2 kSqltDat = 12;
constexpr ub2 kSqltBin = 23;
constexpr ub2 kSqltLbi = 24;
constexpr ub2 kSqltAfc = 96;
constexpr ub2 kSqltIbFloat = 100;
constexpr ub2 kSqltIbDouble = 101;
constexpr ub2 kSqltRdd = 104;
constexpr ub2 kSqltNty = 108;          // a named (object) type: XMLTYPE, SDO_GEOMETRY ...
constexpr ub2 kSqltClob = 112;
constexpr ub2 kSqltBlob = 113;
constexpr ub2 kSqltBfile = 114;
constexpr ub2 kSqltRset = 116;         // a nested cursor: CURSOR(...) in a select list
constexpr ub2 kSqltJson = 119;
constexpr ub2 kSqltVector = 127;
constexpr ub2 kSqltAnsiDate = 184;
constexpr ub2 kSqltTimestamp = 187;
constexpr ub2 kSqltTimestampTz = 188;
constexpr ub2 kSqltIntervalYm = 189;
constexpr ub2 kSqltIntervalDs = 190;
constexpr ub2 kSqltTimestampLtz = 232;
constexpr ub2 kSqltBoolean = 252;

// Character sets and forms.
constexpr ub2 kAl32Utf8 = 873;
constexpr ub1 kFormImplicit = 1;
constexpr ub1 kFormNchar = 2;

// LOBs.
constexpr ub1 kTempBlob = 1;
constexpr ub1 kTempClob = 2;
constexpr ub2 kDurationSession = 10;
constexpr ub1 kLobReadOnly = 1;
constexpr ub1 kOnePiece = 0;
constexpr ub1 kFirstPiece = 1;
constexpr ub1 kNextPiece = 2;

constexpr sb2 kIndNull = -1;

// Objects: how a type descriptor is pinned in the object cache and an instance freed.
constexpr int kPinAny = 3;
constexpr int kLockNone = 1;
constexpr ub2 kObjectFreeForce = 0x1;

// OCIStmtRelease: drop the statement from the statement cache instead of keeping it.
constexpr ub4 kStrlsCacheDelete = 0x10;

// OCI_ATTR_SERVER_STATUS of a server handle.
constexpr ub4 kServerNotConnected = 0;
constexpr ub4 kServerNormal = 1;

// Fetch return codes of a column (rcode).
constexpr ub2 kRcodeTruncated = 1406;

extern "C" {
using EnvNlsCreateFn = sword (*)(void** envhpp, ub4 mode, void* ctxp, void* malocfp, void* ralocfp, void* mfreefp,
                                 size_t xtramem, void** usrmempp, ub2 charset, ub2 ncharset);
using HandleAllocFn = sword (*)(const void* parent, void** hndlpp, ub4 type, size_t xtramem, void** usrmempp);
using HandleFreeFn = sword (*)(void* hndlp, ub4 type);
using AttrGetFn = sword (*)(const void* trgthndlp, ub4 trghndltyp, void* attributep, ub4* sizep, ub4 attrtype,
                            void* errhp);
using AttrSetFn = sword (*)(void* trgthndlp, ub4 trghndltyp, void* attributep, ub4 size, ub4 attrtype, void* errhp);
using ServerAttachFn = sword (*)(void* srvhp, void* errhp, const char* dblink, sb4 dblinkLen, ub4 mode);
using ServerDetachFn = sword (*)(void* srvhp, void* errhp, ub4 mode);
using SessionBeginFn = sword (*)(void* svchp, void* errhp, void* usrhp, ub4 credt, ub4 mode);
using SessionEndFn = sword (*)(void* svchp, void* errhp, void* usrhp, ub4 mode);
using PasswordChangeFn = sword (*)(void* svchp, void* errhp, const char* user, ub4 userLen, const char* opasswd,
                                   ub4 opasswdLen, const char* npasswd, ub4 npasswdLen, ub4 mode);
using StmtPrepare2Fn = sword (*)(void* svchp, void** stmtp, void* errhp, const char* stmt, ub4 stmtLen,
                                 const char* key, ub4 keyLen, ub4 language, ub4 mode);
using StmtReleaseFn = sword (*)(void* stmtp, void* errhp, const char* key, ub4 keyLen, ub4 mode);
using StmtExecuteFn = sword (*)(void* svchp, void* stmtp, void* errhp, ub4 iters, ub4 rowoff, const void* snapIn,
                                void* snapOut, ub4 mode);
using BindByName2Fn = sword (*)(void* stmtp, void** bindp, void* errhp, const char* placeholder, sb4 placehLen,
                                void* valuep, sb8 valueSz, ub2 dty, void* indp, ub4* alenp, ub2* rcodep,
                                ub4 maxarrLen, ub4* curelep, ub4 mode);
using DefineByPos2Fn = sword (*)(void* stmtp, void** defnp, void* errhp, ub4 position, void* valuep, sb8 valueSz,
                                 ub2 dty, void* indp, ub4* rlenp, ub2* rcodep, ub4 mode);
// Before client 12.1: 32-bit sizes and 16-bit lengths.
using BindByNameFn = sword (*)(void* stmtp, void** bindp, void* errhp, const char* placeholder, sb4 placehLen,
                               void* valuep, sb4 valueSz, ub2 dty, void* indp, ub2* alenp, ub2* rcodep,
                               ub4 maxarrLen, ub4* curelep, ub4 mode);
using DefineByPosFn = sword (*)(void* stmtp, void** defnp, void* errhp, ub4 position, void* valuep, sb4 valueSz,
                                ub2 dty, void* indp, ub2* rlenp, ub2* rcodep, ub4 mode);
// Called by the client for each piece of a dynamically defined column value.
using DefineCallbackFn = sb4 (*)(void* octxp, void* defnp, ub4 iter, void** bufpp, ub4** alenpp, ub1* piecep,
                                 void** indpp, ub2** rcodepp);
using DefineDynamicFn = sword (*)(void* defnp, void* errhp, void* octxp, DefineCallbackFn ocbfp);
using StmtFetch2Fn = sword (*)(void* stmtp, void* errhp, ub4 nrows, ub2 orientation, sb4 offset, ub4 mode);
using ParamGetFn = sword (*)(const void* hndlp, ub4 htype, void* errhp, void** parmdpp, ub4 pos);
using ErrorGetFn = sword (*)(void* hndlp, ub4 recordno, char* sqlstate, sb4* errcodep, char* bufp, ub4 bufsiz,
                             ub4 type);
using BreakFn = sword (*)(void* hndlp, void* errhp);
using ClientVersionFn = void (*)(sword* major, sword* minor, sword* update, sword* patch, sword* portUpdate);
using ServerVersionFn = sword (*)(void* hndlp, void* errhp, char* bufp, ub4 bufsz, ub1 hndltype);
using ServerRelease2Fn = sword (*)(void* hndlp, void* errhp, char* bufp, ub4 bufsz, ub1 hndltype, ub4* versionp,
                                   ub4 mode);
using ServerReleaseFn = sword (*)(void* hndlp, void* errhp, char* bufp, ub4 bufsz, ub1 hndltype, ub4* versionp);
using TransFn = sword (*)(void* svchp, void* errhp, ub4 flags);
using LobRw2Fn = sword (*)(void* svchp, void* errhp, void* locp, ub8* byteAmtp, ub8* charAmtp, ub8 offset,
                           void* bufp, ub8 bufl, ub1 piece, void* ctxp, void* cbfp, ub2 csid, ub1 csfrm);
using LobTrim2Fn = sword (*)(void* svchp, void* errhp, void* locp, ub8 newlen);
using LobGetLength2Fn = sword (*)(void* svchp, void* errhp, void* locp, ub8* lenp);
using LobCreateTemporaryFn = sword (*)(void* svchp, void* errhp, void* locp, ub2 csid, ub1 csfrm, ub1 lobtype,
                                       int cache, ub2 duration);
using LobLocatorFn = sword (*)(void* svchp, void* errhp, void* locp);
using LobOpenFn = sword (*)(void* svchp, void* errhp, void* locp, ub1 mode);
using LobLocatorIsInitFn = sword (*)(void* envhp, void* errhp, const void* locp, int* isInitialized);
using ObjectPinFn = sword (*)(void* envhp, void* errhp, void* ref, void* corhdl, int pinOption, ub2 duration,
                              int lockOption, void** object);
using DefineObjectFn = sword (*)(void* defnp, void* errhp, const void* type, void** pgvpp, ub4* pvszsp, void** indpp,
                                 ub4* indszp);
using ObjectFreeFn = sword (*)(void* envhp, void* errhp, void* instance, ub2 flags);
}

// The entry points, resolved by name when the library is loaded.
struct OciApi {
    EnvNlsCreateFn envNlsCreate = nullptr;
    HandleAllocFn handleAlloc = nullptr;
    HandleFreeFn handleFree = nullptr;
    HandleAllocFn descriptorAlloc = nullptr;
    HandleFreeFn descriptorFree = nullptr;
    AttrGetFn attrGet = nullptr;
    AttrSetFn attrSet = nullptr;
    ServerAttachFn serverAttach = nullptr;
    ServerDetachFn serverDetach = nullptr;
    SessionBeginFn sessionBegin = nullptr;
    SessionEndFn sessionEnd = nullptr;
    PasswordChangeFn passwordChange = nullptr;
    StmtPrepare2Fn stmtPrepare2 = nullptr;
    StmtReleaseFn stmtRelease = nullptr;
    StmtExecuteFn stmtExecute = nullptr;
    BindByName2Fn bindByName2 = nullptr;     // client 12.1 and later
    DefineByPos2Fn defineByPos2 = nullptr;   // client 12.1 and later
    BindByNameFn bindByName = nullptr;
    DefineByPosFn defineByPos = nullptr;
    DefineDynamicFn defineDynamic = nullptr;
    StmtFetch2Fn stmtFetch2 = nullptr;
    ParamGetFn paramGet = nullptr;
    ErrorGetFn errorGet = nullptr;
    BreakFn breakCall = nullptr;
    ClientVersionFn clientVersion = nullptr;
    ServerVersionFn serverVersion = nullptr;
    ServerRelease2Fn serverRelease2 = nullptr;  // client 18.1 and later
    ServerReleaseFn serverRelease = nullptr;
    TransFn transCommit = nullptr;
    TransFn transRollback = nullptr;
    LobRw2Fn lobRead2 = nullptr;
    LobRw2Fn lobWrite2 = nullptr;
    LobTrim2Fn lobTrim2 = nullptr;
    LobGetLength2Fn lobGetLength2 = nullptr;
    LobCreateTemporaryFn lobCreateTemporary = nullptr;
    LobLocatorFn lobFreeTemporary = nullptr;
    LobOpenFn lobOpen = nullptr;
    LobLocatorFn lobClose = nullptr;
    LobLocatorIsInitFn lobLocatorIsInit = nullptr;
    ObjectPinFn objectPin = nullptr;
    DefineObjectFn defineObject = nullptr;
    ObjectFreeFn objectFree = nullptr;
};

}  // namespace tvx::oracle::oci
