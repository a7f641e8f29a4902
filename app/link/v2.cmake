# Protocol v2: line grammar, framing link, device info and the client.
target_sources(velmora_link PRIVATE
  deviceinfo.cpp deviceinfo.h
  v2client.cpp v2client.h
  v2line.cpp v2line.h
  v2link.cpp v2link.h
  v2records.h
)
