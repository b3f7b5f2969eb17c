#include <cstdio>

int main()
{
    std::fprintf(stderr, "tintara-batch: not available yet\n");
    return 2;
}
