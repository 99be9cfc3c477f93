# fuzz_safe: a safe loaded from arbitrary catalogue bytes, and the
# operations that follow (zk5storage and zk5arc are loaded by name).
kiv_fuzz(safe SOURCES ${CMAKE_SOURCE_DIR}/fuzz/safe.cpp OBJS kiv_safe)
add_dependencies(fuzz_safe zk5storage zk5arc)
# Seeds (fuzz/seeds/fuzz_safe): the nested safe's catalogue of
# engine/tests/data/nested_safe.hex, the empty one and a cut one, each
# followed by 300 bytes of random.seed(19) script. seed3: a catalogue with
# refused entries (a file named "..", a duplicate file and folder, a folder
# named "a/b") and case twins, made by
#   python3 -c "import sys,random; sys.path.insert(0,'engine/tests/fixtures'); import hostile_catalogues as h; c=h.root(files=[('..',2),('Readme',3),('readme',4),('readme',5)], folders=[h.folder_rec('Docs'),h.folder_rec('Docs'),h.folder_rec('a/b')]); random.seed(19); open('fuzz/seeds/fuzz_safe/seed3','wb').write(len(c).to_bytes(2,'little')+c+random.randbytes(300))"
