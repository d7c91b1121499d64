{
  # The test builds (scripted providers) are made only when the build asks for
  # them (wv-build-addon --test-builds, as the repository's prepare does): an
  # install builds the module alone.
  'variables': {'wv_test_builds%': 0},
  'target_defaults': {
    # NODE_MODULE casts the one-argument register function to the host's
    # three-argument type; the host's extra arguments are ignored by design.
    'cflags_cc': ['-std=c++20', '-Wall', '-Wextra', '-Wno-cast-function-type'],
    # Node's common.gypi adds its own -std after this list (gnu++17 up to
    # Node 22); only ours is kept.
    'cflags_cc/': [['exclude', '^-std='], ['include', '^-std=c\\+\\+20$']],
    'include_dirs': [
      "<!(node -e \"require('nan')\")",
      "<!(node -p \"require('./frame').include\")",
    ],
    'xcode_settings': {
      'MACOSX_DEPLOYMENT_TARGET': '10.10',
      'WARNING_CFLAGS': ['-Wall', '-Wextra', '-Wno-cast-function-type'],
    },
    # Node's common.gypi sets its own macOS standard in a condition, which a
    # plain xcode setting here would lose to; target conditions apply last.
    'target_conditions': [
      ['OS=="mac"', {'xcode_settings': {'CLANG_CXX_LANGUAGE_STANDARD': 'c++20'}}],
    ],
  },
  'targets': [
    {
      'target_name': 'wv_lang',
      'sources': ['src/bindings.cc', 'src/lang.cc', 'src/key.cc'],
      'conditions': [
        ['OS=="mac"', {
          'sources': ['src/lang_mac.mm', 'src/lang_mac_rules.cc'],
          'link_settings': {
            'libraries': [
              '$(SDKROOT)/System/Library/Frameworks/Carbon.framework',
              '$(SDKROOT)/System/Library/Frameworks/Foundation.framework',
            ],
          },
        }],
        # libxcb and libxcb-xkb are opened at run time, and what the module
        # uses of them is declared in src/linux/xcb_wire.h: the build needs
        # neither the libraries nor their headers.
        ['OS=="linux"', {
          'sources': [
            'src/linux/lang_linux.cc',
            'src/linux/xcb_library.cc',
            'src/linux/x11_keyboard.cc',
          ],
          # The provider includes the platform interface it fills.
          'include_dirs': ['src'],
          'link_settings': {'libraries': ['-ldl', '-pthread']},
        }],
      ],
    },
  ],
  'conditions': [
    ['wv_test_builds==1', {
      'targets': [
        {
          'target_name': 'wv_lang_scripted',
          # The scripted platform stands for the macOS service, and decides by
          # its rules.
          'sources': [
            'src/bindings.cc',
            'src/lang.cc',
            'src/key.cc',
            'src/lang_scripted.cc',
            'src/lang_mac_rules.cc',
          ],
        },
      ],
    }],
  ],
}
