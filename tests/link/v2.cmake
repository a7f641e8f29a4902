# velmora_add_test(...)
