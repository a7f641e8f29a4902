# target_sources(velmora_link PRIVATE ...)
