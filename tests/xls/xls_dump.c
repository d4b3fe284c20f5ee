/* Dumps an xls file as JSON through libfreexl: per sheet its name, the row
   and column counts freexl reports and every cell that is not empty, as
   [row, column, kind, value]. Exit status 1 with a message on any error. */
#include <freexl.h>
#include <stdio.h>

static void PrintText(const char* text)
{
    putchar('"');
    for (const unsigned char* p = (const unsigned char*)text; *p; ++p) {
        if (*p == '"' || *p == '\\')
            printf("\\%c", *p);
        else if (*p < 0x20)
            printf("\\u%04x", *p);
        else
            putchar(*p);
    }
    putchar('"');
}

/* Prints the kind and the text value, then closes the cell array that main opened. */
static void PrintTextCell(const char* kind, const char* text)
{
    printf("\"%s\",", kind);
    PrintText(text);
    putchar(']');
}

/* Reports which freexl call failed and with what code, and returns the exit status for main. */
static int Fail(const char* what, int code)
{
    fprintf(stderr, "xls_dump: %s failed with %d\n", what, code);
    return 1;
}

int main(int argc, char** argv)
{
    const void* handle = NULL;
    unsigned int sheets = 0;
    int rc;
    /* A missing or extra argument exits with status 2, apart from the status 1 of a failed read. */
    if (argc != 2) {
        fprintf(stderr, "usage: xls_dump FILE\n");
        return 2;
    }
    if ((rc = freexl_open(argv[1], &handle)) != FREEXL_OK)
        return Fail("freexl_open", rc);
    if ((rc = freexl_get_info(handle, FREEXL_BIFF_SHEET_COUNT, &sheets)) != FREEXL_OK)
        return Fail("freexl_get_info", rc);
    printf("{\"sheets\":[");
    for (unsigned int s = 0; s < sheets; ++s) {
        const char* name = NULL;
        unsigned int rows = 0;
        unsigned short cols = 0;
        /* Set until the first cell of the sheet is printed, so commas go only between cells. */
        int first = 1;
        if ((rc = freexl_get_worksheet_name(handle, (unsigned short)s, &name)) != FREEXL_OK)
            return Fail("freexl_get_worksheet_name", rc);
        if ((rc = freexl_select_active_worksheet(handle, (unsigned short)s)) != FREEXL_OK)
            return Fail("freexl_select_active_worksheet", rc);
        if ((rc = freexl_worksheet_dimensions(handle, &rows, &cols)) != FREEXL_OK)
            return Fail("freexl_worksheet_dimensions", rc);
        /* Puts a comma before every sheet but the first. */
        printf("%s{\"name\":", s ? "," : "");
        PrintText(name);
        printf(",\"rows\":%u,\"cols\":%u,\"cells\":[", rows, (unsigned)cols);
        /* Visits every position within the reported dimensions, so the cost grows with rows times
           columns. */
        for (unsigned int r = 0; r < rows; ++r) {
            for (unsigned short c = 0; c < cols; ++c) {
                FreeXL_CellValue cell;
                if ((rc = freexl_get_cell_value(handle, r, c, &cell)) != FREEXL_OK)
                    return Fail("freexl_get_cell_value", rc);
                /* Empty positions, blank cells among them, are not listed; the test side leaves
                   blanks out of freexl's expected count. */
                if (cell.type == FREEXL_CELL_NULL)
                    continue;
                printf("%s[%u,%u,", first ? "" : ",", r, (unsigned)c);
                first = 0;
                switch (cell.type) {
                case FREEXL_CELL_INT:
                    printf("\"int\",%d]", cell.value.int_value);
                    break;
                case FREEXL_CELL_DOUBLE:
                    /* 17 significant digits are enough for the test to read back the same double. */
                    printf("\"double\",%.17g]", cell.value.double_value);
                    break;
                case FREEXL_CELL_TEXT:
                case FREEXL_CELL_SST_TEXT:
                    PrintTextCell("text", cell.value.text_value);
                    break;
                case FREEXL_CELL_DATE:
                    PrintTextCell("date", cell.value.text_value);
                    break;
                case FREEXL_CELL_DATETIME:
                    PrintTextCell("datetime", cell.value.text_value);
                    break;
                case FREEXL_CELL_TIME:
                    PrintTextCell("time", cell.value.text_value);
                    break;
                default:
                    /* Any other cell type prints its number as an "unknown" kind, which no check
                       accepts. */
                    printf("\"unknown\",%d]", (int)cell.type);
                }
            }
        }
        printf("]}");
    }
    printf("]}\n");
    freexl_close(handle);
    return 0;
}
