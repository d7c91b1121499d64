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
      'target_name': 'wv_elevated',
      'sources': ['src/bindings.cc', 'src/elevated.cc'],
      'conditions': [
        ['OS=="mac"', {
          'sources': ['src/elevated_mac.mm'],
          'link_settings': {
            'libraries': [
              '$(SDKROOT)/System/Library/Frameworks/Foundation.framework',
              '$(SDKROOT)/System/Library/Frameworks/CoreGraphics.framework',
            ],
          },
        }],
        ['OS=="linux"', {'sources': ['src/elevated_linux.cc']}],
      ],
    },
  ],
  'conditions': [
    ['wv_test_builds==1', {
      'targets': [
        {
          'target_name': 'wv_elevated_scripted',
          'sources': ['src/bindings.cc', 'src/elevated.cc', 'src/elevated_scripted.cc'],
        },
      ],
    }],
  ],
}
