/* A program stamped with the project version (see the CMakeLists). */
int main(void)
{
    return 0;
}
