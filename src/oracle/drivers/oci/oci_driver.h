// The driver for real Oracle servers, through the Oracle Call Interface of an installed client
// library loaded at run time. It serves every database name (register it before the drivers of
// special names, such as the sandbox, which are then asked first).
//
// The client library is looked for in the folder or file `libraryPath` (a setting), else in
// $TARVEX_OCI_LIB, else through the loader's search (LD_LIBRARY_PATH, ldconfig) and then in
// $ORACLE_HOME/lib. A logon without a usable client fails with one message naming what to
// install and which variable to set.
#pragma once

#include <memory>
#include <string>

#include "oracle/driver.h"

namespace tvx::oracle::oci {

struct OciDriverOptions {
    std::string libraryPath;
};

std::shared_ptr<Driver> makeOciDriver(OciDriverOptions options = {});

}  // namespace tvx::oracle::oci
