// UTL_CALL_STACK: the subprograms running, by name down to nested ones, with their lines; the
// error being handled, its stack and where it was raised.
#include "plsql_fixture.h"

namespace tvx::oracle::sandbox::test {
namespace {

class PlsqlCallStackTest : public PlsqlTest {
protected:
    void SetUp() override
    {
        PlsqlTest::SetUp();
        run("CREATE OR REPLACE PROCEDURE show_stack IS\nBEGIN\n"
            "  FOR k IN 1 .. utl_call_stack.dynamic_depth LOOP\n"
            "    dbms_output.put_line(k || ' ' || utl_call_stack.lexical_depth(k) || ' ' || NVL(utl_call_stack.owner(k), '-')\n"
            "      || ' ' || utl_call_stack.concatenate_subprogram(utl_call_stack.subprogram(k)) || ' ' || utl_call_stack.unit_line(k));\n"
            "  END LOOP;\nEND;");
        run("CREATE OR REPLACE PACKAGE pkg IS PROCEDURE outer_proc; PROCEDURE fail; END;");
        run("CREATE OR REPLACE PACKAGE BODY pkg IS\n"
            "  PROCEDURE outer_proc IS\n"
            "    PROCEDURE inner_proc IS\n"
            "    BEGIN\n"
            "      show_stack;\n"
            "    END;\n"
            "  BEGIN\n"
            "    inner_proc;\n"
            "  END;\n"
            "  PROCEDURE fail IS\n"
            "    PROCEDURE deep IS BEGIN RAISE no_data_found; END;\n"
            "  BEGIN\n"
            "    deep;\n"
            "  END;\n"
            "END;");
        run("CREATE OR REPLACE PROCEDURE show_error IS\nBEGIN\n"
            "  dbms_output.put_line('errors ' || utl_call_stack.error_depth);\n"
            "  FOR k IN 1 .. utl_call_stack.error_depth LOOP\n"
            "    dbms_output.put_line(utl_call_stack.error_number(k) || ': ' || utl_call_stack.error_msg(k));\n"
            "  END LOOP;\n"
            "  FOR k IN 1 .. utl_call_stack.backtrace_depth LOOP\n"
            "    dbms_output.put_line(k || ' ' || NVL(utl_call_stack.backtrace_unit(k), '-') || ' ' || utl_call_stack.backtrace_line(k));\n"
            "  END LOOP;\nEND;");
    }
};

TEST_F(PlsqlCallStackTest, NamesEachCallerDownToNestedSubprograms)
{
    expectPrinted({
        {"BEGIN\n  pkg.outer_proc;\nEND;",
         "1 0 SCOTT SHOW_STACK 4\n2 2 SCOTT PKG.OUTER_PROC.INNER_PROC 5\n3 1 SCOTT PKG.OUTER_PROC 8\n4 0 - __anonymous_block 2\n"},
        {"DECLARE\n  PROCEDURE local_one IS BEGIN\n    show_stack;\n  END;\nBEGIN\n  local_one;\nEND;",
         "1 0 SCOTT SHOW_STACK 4\n2 1 - __anonymous_block.LOCAL_ONE 3\n3 0 - __anonymous_block 6\n"},
    });
}

TEST_F(PlsqlCallStackTest, TheHandledErrorAndWhereItWasRaised)
{
    expectPrinted({
        {"BEGIN\n  pkg.fail;\nEXCEPTION WHEN OTHERS THEN\n  show_error;\nEND;",
         "errors 1\n1403: no data found\n1 - 2\n2 SCOTT.PKG 13\n3 SCOTT.PKG 11\n"},
        {"BEGIN\n  BEGIN\n    RAISE zero_divide;\n  EXCEPTION WHEN OTHERS THEN\n"
         "    raise_application_error(-20001, 'again', TRUE);\n  END;\nEXCEPTION WHEN OTHERS THEN\n  show_error;\nEND;",
         "errors 2\n20001: again\n1476: divisor is equal to zero\n1 - 5\n"},
        {"BEGIN show_error; END;", "errors 0\n"},
    });
}

TEST_F(PlsqlCallStackTest, DepthsOutsideTheStacksAreErrors)
{
    expectPrinted({
        {"BEGIN dbms_output.put_line(utl_call_stack.owner(2)); END;", "ORA-64610: bad depth indicator"},
        {"BEGIN dbms_output.put_line(utl_call_stack.error_msg(1)); END;", "ORA-64610: bad depth indicator"},
        {"BEGIN RAISE no_data_found; EXCEPTION WHEN OTHERS THEN dbms_output.put_line(utl_call_stack.backtrace_line(0)); END;",
         "ORA-64610: bad depth indicator"},
    });
}

}  // namespace
}  // namespace tvx::oracle::sandbox::test
