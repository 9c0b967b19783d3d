// Supplied packages against their published answers: hash test vectors, RAW arithmetic,
// Base64, DBMS_ASSERT's refusals, hash values and type codes, text converted to and from LOB
// bytes, DDL event attributes outside a DDL trigger, and the packages the sandbox does not offer.
#include "plsql_fixture.h"

namespace tvx::oracle::sandbox::test {
namespace {

using PlsqlSuppliedTest = PlsqlTest;

TEST_F(PlsqlSuppliedTest, HashesMatchTheStandardTestVectors)
{
    EXPECT_EQ(rows("SELECT lower(dbms_crypto.hash(utl_raw.cast_to_raw('abc'), 2)), "
                   "lower(dbms_crypto.hash(utl_raw.cast_to_raw('abc'), 3)), "
                   "lower(dbms_crypto.hash(utl_raw.cast_to_raw('abc'), 4)) FROM dual"),
              (Rows{{"900150983cd24fb0d6963f7d28e17f72", "a9993e364706816aba3e25717850c26c9cd0d89d",
                     "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"}}));
}

TEST_F(PlsqlSuppliedTest, RawAndEncodingFunctions)
{
    expectPrinted({
        {"BEGIN dbms_output.put_line(utl_raw.bit_xor('FF00', '0F') || ' ' || utl_raw.cast_from_binary_integer(-2) || ' ' || "
         "utl_raw.cast_to_binary_integer('02010000', utl_raw.little_endian)); END;",
         "F000 FFFFFFFE 258\n"},
        {"BEGIN dbms_output.put_line(utl_raw.cast_to_varchar2(utl_encode.base64_encode(utl_raw.cast_to_raw('any carnal pleas')))); END;",
         "YW55IGNhcm5hbCBwbGVhcw==\n"},
        {"BEGIN dbms_output.put_line(utl_raw.compare('010203', '0102', '03') || ' ' || utl_raw.compare('010204', '0102', '03')); END;",
         "0 3\n"},
    });
}

TEST_F(PlsqlSuppliedTest, DbVersionConstantsInOrdinaryCode)
{
    expectPrinted({
        {"DECLARE v PLS_INTEGER := dbms_db_version.version; BEGIN dbms_output.put_line(v || '.' || dbms_db_version.release); "
         "IF dbms_db_version.ver_le_10_2 THEN dbms_output.put_line('old'); END IF; "
         "IF dbms_db_version.ver_le_11_2 AND dbms_db_version.ver_le_11 AND NOT dbms_db_version.ver_le_11_1 THEN "
         "dbms_output.put_line('11.2'); END IF; END;",
         "11.2\n11.2\n"},
        {"BEGIN IF dbms_db_version.ver_le_8 THEN NULL; END IF; END;",
         "ORA-06550: line 1, column 7:\nPL/SQL: Statement ignored\nORA-06550: line 1, column 26:\n"
         "PLS-00302: component 'VER_LE_8' must be declared"},
    });
}

TEST_F(PlsqlSuppliedTest, AssertRefusesWhatIsNoName)
{
    expectPrinted({
        {"BEGIN dbms_output.put_line(dbms_assert.simple_sql_name('t1') || dbms_assert.enquote_name('a\"b')); END;",
         "ORA-44003: invalid SQL name"},
        {"BEGIN dbms_output.put_line(dbms_assert.qualified_sql_name('a.b c')); END;", "ORA-44004: invalid qualified SQL name"},
        {"BEGIN dbms_output.put_line(dbms_assert.enquote_name('\"Mixed\"')); END;", "\"Mixed\"\n"},
        // its refusals are its package's named exceptions
        {"BEGIN dbms_output.put_line(dbms_assert.schema_name('a b'));\n"
         "EXCEPTION WHEN sys.dbms_assert.invalid_schema_name THEN dbms_output.put_line('caught ' || SQLCODE); END;",
         "caught -44001\n"},
        {"BEGIN RAISE dbms_assert.invalid_sql_name; EXCEPTION WHEN dbms_assert.invalid_object_name THEN NULL; END;",
         "ORA-44003: invalid SQL name"},
    });
}

TEST_F(PlsqlSuppliedTest, OperatingSystemPackagesCompileAndRefuseToRun)
{
    run("CREATE OR REPLACE PROCEDURE fetch_page IS p VARCHAR2(100); BEGIN p := utl_http.request('http://example.com'); END;");
    expectPrinted({{"BEGIN fetch_page; END;", "ORA-06550: line 1, column 48:\nPLS-00999: implementation restriction (may be temporary): UTL_HTTP is not available"}});
}

TEST_F(PlsqlSuppliedTest, TheWebToolkitAnswersAsOutsideAWebRequest)
{
    run("CREATE OR REPLACE FUNCTION output_format RETURN VARCHAR2 IS dummy VARCHAR2(100); BEGIN "
        "dummy := owa_util.get_cgi_env('HTTP_HOST'); RETURN 'HTTP'; EXCEPTION WHEN value_error THEN RETURN 'DBMS_OUTPUT'; END;");
    run("CREATE OR REPLACE PROCEDURE page IS BEGIN htp.p('<br/>'); END;");
    EXPECT_EQ(value("SELECT status FROM user_objects WHERE object_name = 'PAGE'"), "VALID");
    expectPrinted({
        {"BEGIN dbms_output.put_line(output_format || ' ' || nvl(to_char(owa.num_cgi_vars), 'none')); END;", "DBMS_OUTPUT none\n"},
        {"BEGIN page; END;", "ORA-06502: PL/SQL: numeric or value error"},
    });
}

TEST_F(PlsqlSuppliedTest, HashValuesAndTypeCodes)
{
    EXPECT_EQ(rows("SELECT CASE WHEN dbms_utility.get_hash_value('abc', 10, 5) BETWEEN 10 AND 14 THEN 'in' END, "
                   "CASE WHEN dbms_utility.get_hash_value('abc', 0, 1000) = dbms_utility.get_hash_value('abc', 0, 1000) "
                   "THEN 'same' END, dbms_utility.get_hash_value('x', 7, 1) FROM dual"),
              (Rows{{"in", "same", "7"}}));
    expectPrinted({
        {"BEGIN DBMS_OUTPUT.PUT_LINE(dbms_utility.get_hash_value('a', 0, 0)); END;", "ORA-29261"},
        {"BEGIN DBMS_OUTPUT.PUT_LINE(dbms_types.typecode_varray || ' ' || dbms_types.typecode_table || ' ' ||\n"
         "  dbms_types.typecode_namedcollection || ' ' || dbms_types.typecode_object || ' ' || dbms_types.typecode_number); END;",
         "247 248 122 108 2\n"},
        {"BEGIN DBMS_OUTPUT.PUT_LINE(dbms_sql.varchar2_type || ' ' || dbms_sql.number_type || ' ' || dbms_sql.date_type || ' ' ||\n"
         "  dbms_sql.clob_type || ' ' || dbms_sql.binary_bouble_type || ' ' || dbms_sql.timestamp_type); END;",
         "1 2 12 112 101 180\n"},
    });
}

TEST_F(PlsqlSuppliedTest, ConvertToBlobAndClobMoveTheOffsetsPastWhatTheyCopied)
{
    expectPrinted({
        {"DECLARE b BLOB; c CLOB; d INTEGER := 1; s INTEGER := 1; l INTEGER := dbms_lob.default_lang_ctx; w INTEGER;\n"
         "BEGIN dbms_lob.createtemporary(b, TRUE);\n"
         "  dbms_lob.converttoblob(b, 'Яx ok', dbms_lob.lobmaxsize, d, s, dbms_lob.default_csid, l, w);\n"
         "  DBMS_OUTPUT.PUT_LINE(rawtohex(b) || ' ' || d || ' ' || s || ' ' || w);\n"
         "  d := 1; s := 3; dbms_lob.createtemporary(c, TRUE);\n"
         "  dbms_lob.converttoclob(c, b, 4, d, s, dbms_lob.default_csid, l, w);\n"
         "  DBMS_OUTPUT.PUT_LINE(c || '|' || d || ' ' || s || ' ' || dbms_lob.warn_inconvertible_char); END;",
         "D0AF78206F6B 7 6 0\nx ok|5 7 1\n"},
        {"DECLARE b BLOB; d INTEGER := 0; s INTEGER := 1; l INTEGER := 0; w INTEGER;\n"
         "BEGIN dbms_lob.converttoblob(b, 'a', 1, d, s, 0, l, w); END;", "ORA-21560"},
    });
}

TEST_F(PlsqlSuppliedTest, DdlEventAttributesAreNullOutsideADdlTrigger)
{
    run("CREATE PROCEDURE on_ddl IS\n"
        "  l ora_name_list_t; n PLS_INTEGER; own ora_name_list_t := ora_name_list_t('SYS', 'X');\n"
        "BEGIN\n"
        "  IF ora_dict_obj_owner IS NULL AND ora_dict_obj_name IS NULL AND ora_dict_obj_type IS NULL AND ora_sysevent IS NULL THEN\n"
        "    DBMS_OUTPUT.PUT_LINE('nulls');\n"
        "  END IF;\n"
        "  n := ora_sql_txt(l);\n"
        "  DBMS_OUTPUT.PUT_LINE(n || ' ' || CASE WHEN l IS NULL THEN 'no text' END || ' ' || own.COUNT);\n"
        "END;");
    EXPECT_EQ(value("SELECT COUNT(*) FROM user_errors WHERE name = 'ON_DDL'"), "0");
    expectPrinted({
        {"BEGIN on_ddl; END;", "nulls\n0 no text 2\n"},
        {"DECLARE ora_sysevent VARCHAR2(10) := 'mine'; BEGIN DBMS_OUTPUT.PUT_LINE(ora_sysevent); END;", "mine\n"},
    });
}

}  // namespace
}  // namespace tvx::oracle::sandbox::test
