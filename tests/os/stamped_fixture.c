/* A library stamped with a version of its own (see the CMakeLists). */
int velmora_stamped_fixture(void)
{
    return 1;
}
