/* Test helper: a shared library whose only purpose is its stamped file version. */
int velmora_update_fixture(void)
{
    return 0;
}
